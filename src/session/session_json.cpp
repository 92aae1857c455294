#include "session/session_json.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace ponzo::session {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

QJsonValue Millimetres(const std::optional<double>& value) { return value ? QJsonValue(*value) : QJsonValue(); }

[[noreturn]] void Bad(const std::string& what) { throw JsonError(what); }

QJsonValue Need(const QJsonObject& object, const char* key, QJsonValue::Type type) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.type() != type) Bad(std::string("the key '") + key + "' is missing or not of its type");
    return value;
}

std::string Text(const QJsonObject& object, const char* key) {
    return Need(object, key, QJsonValue::String).toString().toStdString();
}

std::int64_t Integer(const QJsonObject& object, const char* key, std::int64_t min, std::int64_t max) {
    const double value = Need(object, key, QJsonValue::Double).toDouble();
    if (!(value >= static_cast<double>(min) && value <= static_cast<double>(max)) ||
        value != static_cast<double>(static_cast<std::int64_t>(value)))
        Bad(std::string("the key '") + key + "' is not an integer in its range");
    return static_cast<std::int64_t>(value);
}

}  // namespace

std::string Sha256Hex(std::string_view bytes) {
    return QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

std::string SessionJson(const SessionInfo& info) {
    QJsonObject root;
    root["format"] = "ponzo-session";
    root["format_version"] = 1;
    root["program_version"] = Q(info.programVersion);
    root["start_time"] = Q(info.startTime);
    root["participant"] = Q(info.participant);
    root["session"] = info.session;
    root["mode"] = info.conditions ? "conditions" : "record";
    if (info.conditions) {
        QJsonObject file;
        file["name"] = Q(info.conditions->name);
        file["sha256"] = Q(Sha256Hex(info.conditions->content));
        file["content"] = Q(info.conditions->content);
        root["conditions_file"] = file;
    } else {
        root["conditions_file"] = QJsonValue();
    }
    root["order"] = OrderName(info.order);
    root["seed"] = static_cast<double>(info.seed);
    root["repetitions"] = info.repetitions;
    root["start_rule"] = Q(StartRuleText(info.start));
    QJsonArray columns;
    for (const std::string& column : info.columns) columns.append(Q(column));
    root["columns"] = columns;
    QJsonArray planned;
    for (const PlannedTrial& trial : info.planned) {
        QJsonObject entry;
        entry["trial"] = trial.trial;
        entry["repetition"] = trial.repetition;
        entry["condition"] = Q(info.conditionNames.at(trial.condition));
        entry["upper_start_offset"] = trial.upperOffset;
        entry["lower_start_offset"] = trial.lowerOffset;
        planned.append(entry);
    }
    root["planned_trials"] = planned;
    QJsonObject screen;
    screen["width_px"] = info.screen.widthPx;
    screen["height_px"] = info.screen.heightPx;
    screen["device_pixel_ratio"] = info.screen.devicePixelRatio;
    screen["physical_width_mm"] = Millimetres(info.screen.physicalWidthMm);
    screen["physical_height_mm"] = Millimetres(info.screen.physicalHeightMm);
    std::optional<double> pitch;
    if (info.screen.physicalWidthMm && info.screen.widthPx > 0) pitch = *info.screen.physicalWidthMm / info.screen.widthPx;
    screen["pixel_pitch_mm"] = Millimetres(pitch);
    root["screen"] = screen;
    return QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString();
}

SessionInfo ReadSessionJson(std::string_view bytes, std::string* conditionsSha256) {
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), &error);
    if (document.isNull()) Bad("not JSON: " + error.errorString().toStdString());
    if (!document.isObject()) Bad("not a JSON object");
    const QJsonObject root = document.object();
    if (Text(root, "format") != "ponzo-session") Bad("not a ponzo session file");
    if (Integer(root, "format_version", 0, 1000) != 1) Bad("a format version this program does not know");

    SessionInfo info;
    info.programVersion = Text(root, "program_version");
    info.startTime = Text(root, "start_time");
    info.participant = Text(root, "participant");
    info.session = static_cast<int>(Integer(root, "session", 0, 1 << 30));
    const std::string mode = Text(root, "mode");
    if (mode == "conditions") {
        const QJsonObject file = Need(root, "conditions_file", QJsonValue::Object).toObject();
        info.conditions = ConditionsFile{Text(file, "name"), Text(file, "content")};
        if (conditionsSha256) *conditionsSha256 = Text(file, "sha256");
    } else if (mode != "record") {
        Bad("the mode '" + mode + "' is unknown");
    }
    const auto order = ParseOrder(Text(root, "order"));
    if (!order) Bad("the order is unknown");
    info.order = *order;
    info.seed = static_cast<std::uint64_t>(Integer(root, "seed", 0, static_cast<std::int64_t>(kMaxSeed)));
    info.repetitions = static_cast<int>(Integer(root, "repetitions", 0, kMaxRepetitions));
    const auto start = ParseStartRule(Text(root, "start_rule"));
    if (!start) Bad("the start rule is unknown");
    info.start = *start;
    for (const QJsonValue column : Need(root, "columns", QJsonValue::Array).toArray()) {
        if (!column.isString()) Bad("a column that is no text");
        info.columns.push_back(column.toString().toStdString());
    }
    for (const QJsonValue value : Need(root, "planned_trials", QJsonValue::Array).toArray()) {
        if (!value.isObject()) Bad("a planned trial that is no object");
        const QJsonObject entry = value.toObject();
        PlannedTrial trial;
        trial.trial = static_cast<int>(Integer(entry, "trial", 1, 1 << 30));
        trial.repetition = static_cast<int>(Integer(entry, "repetition", 1, kMaxRepetitions));
        const std::string name = Text(entry, "condition");
        std::size_t index = 0;
        while (index < info.conditionNames.size() && info.conditionNames[index] != name) ++index;
        if (index == info.conditionNames.size()) info.conditionNames.push_back(name);
        trial.condition = index;
        trial.upperOffset = static_cast<int>(Integer(entry, "upper_start_offset", -kMaxStartOffset, kMaxStartOffset));
        trial.lowerOffset = static_cast<int>(Integer(entry, "lower_start_offset", -kMaxStartOffset, kMaxStartOffset));
        info.planned.push_back(trial);
    }
    return info;
}

}  // namespace ponzo::session
