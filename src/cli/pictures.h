#pragma once
// The two pictures of one parameter set, as ponzo-render writes them and the browser
// shows them. Free of files and folders, so the WebAssembly build takes it as it is.
#include "cli/options.h"
#include "stimulus/canvas.h"

namespace ponzo::cli {

// Raises EConvertError for the first value, in kParameterOptions order, that is no
// integer in the parameter-field syntax.
void ValidateParameters(const RenderParameters& parameters);

// Each picture on a fresh raster, exactly as the window paints it. The parameters
// must have passed ValidateParameters.
void PaintTestPicture(const RenderParameters& parameters, Raster& raster);
void PaintComparisonPicture(const RenderParameters& parameters, Raster& raster);

}  // namespace ponzo::cli
