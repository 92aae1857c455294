/*
 * Turns the command line's arguments into one SessionOptions and refuses combinations that make no
 * sense together. Arguments are split by a table of known options; the values that a browser
 * session shares go to TakeSessionOption and TakeProcedureOption, and the rest are stored here.
 * While reading, the parser only notes which groups of options have appeared. The groups are
 * checked against each other after the last argument, so the order in which options are typed does
 * not matter. The help text is a separate literal that has to be kept in step by hand.
 */
#include "session/options.h"

#include "core/error_text.h"

namespace ponzo::session {
namespace {

// The second field says whether the option takes a value. A new option needs a row here, a branch
// in ParseSessionOptions or in one of the two Take functions, the right group flag and its lines
// in SessionUsageText.
constexpr OptionSpec kKnownOptions[] = {
    {"conditions", true}, {"record", false}, {"resume", true}, {"participant", true}, {"session", true},
    {"repeat", true},     {"order", true},   {"seed", true},    {"start", true},       {"data", true},
    {"language", true},   {"help", false},   {"version", false}, {"procedure", true}, {"trials", true},
    {"range", true},
};

}  // namespace

// Raises UsageError at the first value refused, or at the first group rule broken once all values
// are in. Without arguments every check passes and the defaults come back.
SessionOptions ParseSessionOptions(std::span<const std::string_view> args) {
    SessionOptions o;
    // Which groups were typed, kept apart from the values because a value equal to its default
    // leaves no trace: "--repeat 1" without a table must still be refused. adjustOnly marks a part
    // of the tableOnly group, so both can be set by one option.
    bool sessionOnly = false, tableOnly = false, procedureOnly = false, adjustOnly = false;
    for (const GivenOption& given : SplitArguments(args, kKnownOptions, Operands::Refused).options) {
        const std::string_view name = given.name;
        // The last arm takes whatever is neither record nor help, so a new option without a value
        // needs its own arm here, or it would act as --version.
        if (!given.hasValue) {
            (name == "record" ? o.record : name == "help" ? o.help : o.version) = true;
            continue;
        }
        const std::string_view value = NonEmptyValue(given);
        if (name == "conditions") {
            o.conditions = std::string(value);
        } else if (name == "resume") {
            o.resume = std::string(value);
        } else if (name == "language") {
            if (value != "ja" && value != "en")
                throw UsageError("--language takes ja or en, not " + Quoted(value));
            // Language sets no group flag, so it can go with any way of starting, --resume
            // included.
            o.english = value == "en";
        } else if (name == "procedure" || name == "trials" || name == "range") {
            TakeProcedureOption(o.procedure, name, value);
            procedureOnly = true;
        } else if (name == "data") {
            o.dataFolder = std::string(value);
            sessionOnly = true;
        } else {
            // What is left for this branch is participant, session, repeat, order, seed and start.
            // The call throws before the flags below are touched if the value is refused.
            TakeSessionOption(o, name, value);
            (name == "participant" || name == "session" ? sessionOnly : tableOnly) = true;
            // --seed is left out because both procedures use it. "--procedure forced-choice --seed
            // 7" with a table passes, while "--repeat 2" in its place sets adjustOnly and is
            // refused at the end.
            if (name == "repeat" || name == "order" || name == "start") adjustOnly = true;
        }
    }
    // Help and version win over every rule about combinations, so "--help --repeat 2" is accepted
    // without a table. A malformed value has already thrown in the loop, even beside --help.
    if (o.help || o.version) return o;
    if (o.conditions && o.record) throw UsageError("--conditions and --record cannot be used together");
    // Has to come before the rules that ask for --conditions. Otherwise "--resume FILE --trials
    // 10" would be told to add a table, and following that advice would only lead to this refusal.
    if (o.resume && (o.conditions || o.record || sessionOnly || tableOnly || procedureOnly))
        throw UsageError("--resume takes no other option: the session's own file says everything");
    // --record does not satisfy this rule, since repetitions, order, seed and start values apply
    // to a table's conditions. The participant, session and folder below go with either.
    if (tableOnly && !o.conditions) throw UsageError("--repeat, --order, --seed and --start need --conditions");
    if (sessionOnly && !o.conditions && !o.record)
        throw UsageError("--participant, --session and --data need --conditions or --record");
    if (procedureOnly && !o.conditions)
        throw UsageError("--procedure, --trials and --range need --conditions: trials recorded by hand follow no "
                         "procedure");
    // Both look at the finished options, and both pass when no procedure option was given: the
    // default is the adjustment, with neither given flag set.
    CheckProcedureOptions(o.procedure);
    CheckAdjustmentOptionsUnused(o.procedure, adjustOnly);
    return o;
}

// The limits and defaults are typed out here, not built from the constants as the error messages
// are. A change to kMaxSession, kMaxTrialsPerTrack, kDefaultTrialsPerTrack or DRange's ends needs
// the same change in this text.
std::string SessionUsageText() {
    // The compiler joins these literals with nothing between them, so each output line must carry
    // its own line end. Descriptions start 26 characters in, after the longest option with its
    // value.
    return "Usage: ponzo\n"
           "  or:  ponzo --conditions TABLE [--participant ID] [--session N] [--repeat N]\n"
           "             [--order sequential|random|full-random] [--seed N]\n"
           "             [--start same|balanced:MIN..MAX] [--data DIR]\n"
           "  or:  ponzo --conditions TABLE --procedure forced-choice [--trials N]\n"
           "             [--range MIN..MAX] [--participant ID] [--session N] [--seed N]\n"
           "             [--data DIR]\n"
           "  or:  ponzo --record [--participant ID] [--session N] [--data DIR]\n"
           "  or:  ponzo --resume DATAFILE\n"
           "Open the window of the ponzo visual-illusion experiment (method of adjustment,\n"
           "or forced choice with --procedure forced-choice).\n"
           "Without options it records nothing. With a session option it records every\n"
           "trial, the moment it ends, to DIR/ID_sN_YYYYMMDD_HHMMSS.csv, with the session's\n"
           "facts in the .json file beside it.\n"
           "\n"
           "      --conditions TABLE  run the trials of TABLE (tab-separated, as ponzo-render\n"
           "                          --batch reads it): a 'name' column, any parameter\n"
           "                          columns (kind, diameter, inducer_grey, background_grey,\n"
           "                          length, upper_row, lower_row), and further columns\n"
           "                          copied into the data file\n"
           "      --record            record the trials run by hand, without a table\n"
           "      --participant ID    the participant (part of the file name); without it\n"
           "                          a dialog asks for participant and session\n"
           "      --session N         the session number, 1 to 999999 (default 1)\n"
           "      --repeat N          how many times each condition is run (default 1)\n"
           "      --order ORDER       sequential: the table in order, N times; random: each\n"
           "                          repetition shuffled; full-random: all trials shuffled\n"
           "                          together (default sequential)\n"
           "      --seed N            the seed of the order and start values, 0 to\n"
           "                          9007199254740991 (default: drawn from the clock;\n"
           "                          recorded either way)\n"
           "      --start RULE        same: both comparison bars start at the test length;\n"
           "                          balanced:MIN..MAX: each starts MIN to MAX pixels\n"
           "                          longer on half of a condition's repetitions and\n"
           "                          shorter on the other half (default same)\n"
           "      --procedure PROC    adjust: the observer sets both comparison bars (the\n"
           "                          default); forced-choice: the comparison shows one bar\n"
           "                          and the observer answers longer (Up) or shorter\n"
           "                          (Down), each trial chosen by the psi-marginal method\n"
           "                          for its condition and bar; needs --conditions\n"
           "      --trials N          forced choice: trials per condition and bar, 1 to 1000\n"
           "                          (default 40)\n"
           "      --range MIN..MAX    forced choice: the comparison bar minus the test bar\n"
           "                          the procedure may show, in pixels (default -30..30);\n"
           "                          every comparison bar must lie from 1 pixel to the\n"
           "                          raster's width\n"
           "      --data DIR          the folder for the files, made when missing\n"
           "                          (default ~/ponzo-data)\n"
           "      --resume DATAFILE   continue an interrupted session where it stopped,\n"
           "                          appending to its data file (forced choice too: its\n"
           "                          answers rebuild the procedure)\n"
           "      --language LANG     the window's language: ja (Japanese, the default) or en\n"
           "      --help              display this help and exit\n"
           "      --version           output version information and exit\n"
           "\n"
           "Exit status:\n"
           "  0  if OK (the window was closed, or the session is complete),\n"
           "  1  if the session's files could not be made,\n"
           "  2  if the command line, the conditions table or the file to resume is invalid.\n";
}

}  // namespace ponzo::session
