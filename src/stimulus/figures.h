#pragma once
// The two stimuli. Each painting takes the raw texts of the fields it reads and
// converts them at the step where the window reads them, so a field that holds no
// integer stops the painting exactly there with EConvertError.
#include <cstdint>
#include <string>

#include "core/parameters.h"

namespace ponzo {

class Canvas;

// Kind of test stimulus, the selected item of the kind selector (-1: none).
inline constexpr int kKindSubjectiveContour = 0;
inline constexpr int kKindSolidLine = 1;

struct TestStimulusFields {
    std::string diameter = DefaultText(Parameter::Diameter);              // disc diameter in pixels
    std::string inducerGrey = DefaultText(Parameter::InducerGrey);        // grey level of discs and outline
    std::string backgroundGrey = DefaultText(Parameter::BackgroundGrey);  // grey level of the background
    int kind = kKindSubjectiveContour;
};

// The illusory-contour triangle (or its outline) with two bars of length L on rows
// ya and yb. Clears first, then reads diameter, inducer grey, background grey.
void PaintTestStimulus(Canvas& canvas, std::int32_t L, std::int32_t ya, std::int32_t yb,
                       const TestStimulusFields& fields);

struct ComparisonFields {
    std::string upperRow = DefaultText(Parameter::UpperRow);
    std::string lowerRow = DefaultText(Parameter::LowerRow);
    std::string backgroundGrey = DefaultText(Parameter::BackgroundGrey);
    std::string upperLength = DefaultText(Parameter::UpperComparison);  // spinner texts: no integer counts as 0
    std::string lowerLength = DefaultText(Parameter::LowerComparison);
};

// The two bars alone, framed, on the background grey. Reads the three fields before
// drawing anything, so a failed read leaves the old picture untouched.
void PaintComparisonStimulus(Canvas& canvas, const ComparisonFields& fields);

}  // namespace ponzo
