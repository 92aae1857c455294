#include "window/session_driver.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "core/convert.h"
#include "window/components.h"
#include "window/elide.h"
#include "window/guard.h"
#include "window/session_texts.h"

namespace ponzo {
namespace {

using Clock = session::TrialRecorder::Clock;

// The text field that holds a parameter, by the name the parameter table gives it.
Field FieldOf(Parameter parameter) {
    if (const auto field = FieldOf(ComponentNamed(InfoOf(parameter).field))) return *field;
    throw std::logic_error("no text field holds that parameter");
}

}  // namespace

SessionDriver::SessionDriver(FormControls& form, TrialCycle& cycle, session::Session& session, WindowPort& port)
    : SessionFront(session, port), form_(form), cycle_(cycle), recorder_(session) {
    cycle.beforeNextTrial = [this](NextTrialCause cause) { return BeforeNextTrial(cause); };
    cycle.onFieldsRead = [this] {
        recorder_.NextTrialReadFields(Bars(), Clock::now());
        if (recorder_.TakeWriteFailure()) ReportWriteFailure();
    };
    cycle.afterNextTrial = [this](bool completed) { AfterNextTrial(completed); };
    cycle.onSpinnerChanged = [this](Spinner s) { recorder_.SpinnerChanged(s == Spinner::SpinEdit1 ? 0 : 1); };
    cycle.onValuesShown = [this] { recorder_.ValuesShown(); };

    // The table sets the parameters: only 次の試行 ends a trial.
    // The comparison bars stay the observer's.
    if (session_.HasTable())
        for (const ParameterInfo& info : kParameters)
            if (const Component& c = ComponentNamed(info.field); c.kind != ComponentKind::Spinner) port_.SetReadOnly(c);
    // The label that says nothing is saved names the data file instead.
    ShowSessionDataFile();
    ShowProgress();
}

SessionDriver::~SessionDriver() {
    cycle_.beforeNextTrial = nullptr;
    cycle_.onFieldsRead = nullptr;
    cycle_.afterNextTrial = nullptr;
    cycle_.onSpinnerChanged = nullptr;
    cycle_.onValuesShown = nullptr;
}

void SessionDriver::ViewPainted(int view) { recorder_.ViewPainted(view, Clock::now()); }

void SessionDriver::BackgroundSettled() { recorder_.BackgroundSettled(); }

void SessionDriver::WindowClosing() {
    const session::Closing closing = recorder_.WindowClosing(Bars(), Clock::now());
    if (closing.written) return;
    ShowErrorBox(ClosingFailureText(closing));
}

bool SessionDriver::BeforeNextTrial(NextTrialCause cause) {
    const session::NextTrial next = recorder_.NextTrialAsked(EndedByCause(cause), Bars(), Clock::now());
    if (recorder_.TakeWriteFailure()) ReportWriteFailure();
    if (next == session::NextTrial::Complete) FinishSession([this] { return recorder_.Flush(); });
    if (next != session::NextTrial::Run) return false;
    if (const session::Condition* condition = recorder_.ConditionToShow()) PutConditionIntoFields(*condition);
    return true;
}

void SessionDriver::AfterNextTrial(bool completed) {
    if (!recorder_.Beginning()) return;
    if (completed) {
        if (const auto start = recorder_.PlannedStart(ParseInteger(form_.FieldText(Field::Edit2)))) {
            // The start values come after the next trial has set both bars to the
            // test length, as the counterbalancing asks.
            try {
                cycle_.SetSpinnerValue(Spinner::SpinEdit1, start->upper);
                cycle_.SetSpinnerValue(Spinner::SpinEdit2, start->lower);
            } catch (...) {
                // The trial goes on from where the bars are; its row must carry
                // nothing of the last trial's.
                BeginTrial();
                throw;
            }
            form_.FocusSpinEdit1();
        }
    }
    BeginTrial();
}

void SessionDriver::BeginTrial() {
    recorder_.TrialBegun(Parameters(), Bars(), Clock::now());
    ShowProgress();
}

void SessionDriver::PutConditionIntoFields(const session::Condition& condition) {
    // Without the events that would start another next trial (Edit6's change, the
    // kind's click).
    for (const auto& [parameter, value] : condition.values) {
        if (parameter == Parameter::Kind)
            port_.SetKindSilently(ParseInteger(value));
        else
            port_.SetFieldSilently(ComponentNamed(InfoOf(parameter).field), value);
    }
}

session::TrialParameters SessionDriver::Parameters() const {
    session::TrialParameters parameters;
    for (std::size_t i = 0; i < kFieldParameterCount; ++i) {
        const Parameter p = kParameters[i].id;
        parameters[i] = p == Parameter::Kind ? std::to_string(form_.KindIndex()) : form_.FieldText(FieldOf(p));
    }
    return parameters;
}

session::Bars SessionDriver::Bars() const {
    return {SpinnerValue(form_.SpinnerText(Spinner::SpinEdit1)), SpinnerValue(form_.SpinnerText(Spinner::SpinEdit2))};
}

void SessionDriver::ShowProgress() { port_.SetCaption(ProgressCaption(session_)); }

LabelPlace DataFileLabel(std::string_view fileName, const LayoutScale& scale,
                         const std::function<int(std::string_view)>& measure) {
    const Component& c = ComponentNamed("Label32");
    LabelPlace place;
    place.left = scale(c.left);
    place.height = scale(c.height);
    // At the table's place the window's foot cuts off the glyphs' descent, and with
    // it the name's underscores: the label stands as high as its whole cell needs.
    place.top = std::min(scale(c.top), scale(kClientHeight) - place.height);
    const int room = scale(kClientWidth) - place.left;
    place.text = ElideMiddle(fileName, room, measure);
    place.width = std::min(measure(place.text), room);
    return place;
}

}  // namespace ponzo
