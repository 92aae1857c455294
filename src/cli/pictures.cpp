/*
 * Checks a set of typed parameter texts and paints its two pictures by handing the texts to the
 * stimulus painters in the field structs they take.
 */
#include "cli/pictures.h"

#include "core/convert.h"
#include "stimulus/figures.h"

namespace ponzo::cli {

void ValidateParameters(const RenderParameters& parameters) {
    // The number is thrown away; the call is made for the exception it raises on a bad text, and
    // the table's order decides which bad value is met first.
    for (const ParameterOption& option : kParameterOptions) ParseInteger(parameters.*option.text);
}

void PaintTestPicture(const RenderParameters& parameters, Raster& raster) {
    // The window reads the bar length and rows itself and leaves the figure's fields
    // to the painter.
    const std::int32_t L = ParseInteger(parameters.length);
    const std::int32_t ya = ParseInteger(parameters.upperRow);
    const std::int32_t yb = ParseInteger(parameters.lowerRow);
    TestStimulusFields fields;
    fields.diameter = parameters.diameter;
    fields.inducerGrey = parameters.inducerGrey;
    fields.backgroundGrey = parameters.backgroundGrey;
    // Unlike the three texts above, the kind is converted here, before the painter runs.
    fields.kind = ParseInteger(parameters.kind);
    Canvas canvas(raster);
    PaintTestStimulus(canvas, L, ya, yb, fields);
}

void PaintComparisonPicture(const RenderParameters& parameters, Raster& raster) {
    ComparisonFields fields;
    fields.upperRow = parameters.upperRow;
    fields.lowerRow = parameters.lowerRow;
    fields.backgroundGrey = parameters.backgroundGrey;
    fields.upperLength = parameters.upperComparison;
    fields.lowerLength = parameters.lowerComparison;
    Canvas canvas(raster);
    PaintComparisonStimulus(canvas, fields);
}

}  // namespace ponzo::cli
