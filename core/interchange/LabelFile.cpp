#include "core/interchange/LabelFile.h"

#include "core/document/CutPlan.h"
#include "core/text/ControlCharacters.h"

#include <algorithm>

namespace qs {

namespace {

// A label may hold anything but the tab that ends a field and the line end.
std::string labelSafe(std::string_view text) { return withoutControls(text, ' '); }

// Whole milliseconds as seconds with six decimals.
std::string msSeconds(int64_t ms) { return fixedSeconds(ms, 3) + "000"; }

std::vector<std::string_view> tabFields(std::string_view s)
{
    std::vector<std::string_view> fields;
    for (size_t tab; (tab = s.find('\t')) != std::string_view::npos; s.remove_prefix(tab + 1))
        fields.push_back(s.substr(0, tab));
    fields.push_back(s);
    return fields;
}

bool isLabelLine(std::string_view s)
{
    const auto fields = tabFields(trimmed(s));
    return fields.size() >= 2 && decimal(fields[0]) && decimal(fields[1]);
}

} // namespace

bool isLabelFile(const std::vector<TextLine>& lines)
{
    for (const TextLine& l : lines) {
        if (trimmed(l.text).empty() || l.text.starts_with('\\'))
            continue;
        return isLabelLine(l.text);
    }
    return false;
}

TimesRead readLabelFile(const std::vector<TextLine>& lines)
{
    TimesRead p;
    for (const TextLine& l : lines) {
        if (trimmed(l.text).empty() || l.text.starts_with('\\'))
            continue;
        // Leading blanks only: a label may end in blanks of its own.
        std::string_view s = l.text;
        while (!s.empty() && s.front() == ' ')
            s.remove_prefix(1);
        const auto fields = tabFields(s);
        const auto start = fields.size() >= 2 ? decimal(trimmed(fields[0])) : std::nullopt;
        if (!start || !decimal(trimmed(fields[1]))) {
            p.error = atLine(l.number, quoted(l.text) + " is not a label (start<TAB>end<TAB>label)");
            return p;
        }
        TimeRead e{start->value, l.number, {}, std::string(trimmed(fields[0])), {}, {}};
        for (size_t f = 2; f < fields.size(); ++f)
            e.text.title += (f > 2 ? " " : "") + std::string(fields[f]);
        // Files written before untitled tracks had empty labels name each
        // "Track nn" by its place: that is no title.
        if (e.text.title == "Track " + twoDigits(static_cast<int64_t>(p.entries.size()) + 1))
            e.text.title.clear();
        p.entries.push_back(std::move(e));
    }
    return p;
}

std::string labelFileText(const Document& doc, const std::vector<TrackText>& texts)
{
    const CutPlan plan = makeCutPlan(doc);
    const int64_t rate = std::max(plan.info.samplesPerSec, 1);
    std::string text;
    for (size_t k = 0; k < plan.tracks.size(); ++k) {
        const TrackCut& cut = plan.tracks[k];
        std::string end;
        if (k + 1 < plan.tracks.size()) {
            end = msSeconds(cut.endMs);
        } else {
            const int64_t frames = cut.firstFrame + cut.frameCount;
            end = fixedSeconds((frames * 2000000 + rate) / (2 * rate), 6);
        }
        const std::string& title = k < texts.size() ? texts[k].title : std::string();
        text += msSeconds(cut.startMs) + '\t' + end + '\t' + labelSafe(title) + '\n';
    }
    return text;
}

} // namespace qs
