#include "session/TrackTexts.h"

#include "core/document/BreakPoints.h"
#include "session/BreakControls.h"
#include "session/Undo.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

namespace qs {

namespace {

// 1/75 s, a CD frame: the grid a cue sheet writes its times on.
bool withinFrame(int a, int b) { return std::abs(a - b) * 75 <= 1000; }

} // namespace

std::vector<TrackStart> trackStarts(const Document& doc)
{
    std::vector<TrackStart> starts;
    if (doc.trackCount <= 0)
        return starts;
    starts.reserve(static_cast<size_t>(doc.trackCount));
    for (int k = 0; k < doc.trackCount; ++k) {
        const int second = static_cast<int>(doc.breakList[static_cast<size_t>(k)]);
        starts.push_back({second, second * 1000 + offsetOf(doc, second)});
    }
    return starts;
}

std::vector<TrackText> textsOnStarts(const std::vector<TrackText>& texts, const std::vector<TrackStart>& before,
                                     const std::vector<TrackStart>& after)
{
    std::unordered_map<int, size_t> bySecond;
    for (size_t i = 0; i < before.size(); ++i)
        bySecond.emplace(before[i].second, i);
    std::vector<bool> taken(before.size(), false);
    std::vector<TrackText> moved(after.size());
    const auto give = [&](size_t from, size_t to) {
        taken[from] = true;
        if (from < texts.size())
            moved[to] = texts[from];
    };
    // The same second first: a cut whose offset moved is still that cut,
    // even when it moved further than a frame.
    std::vector<bool> placed(after.size(), false);
    for (size_t j = 0; j < after.size(); ++j)
        if (const auto found = bySecond.find(after[j].second); found != bySecond.end()) {
            give(found->second, j);
            placed[j] = true;
        }
    // Then the same time on a second of its own: 9.4995 s written as second
    // 9 +500 ms before and as second 10 -500 ms now. The starts rise, so the
    // candidates lie around the lower bound.
    for (size_t j = 0; j < after.size(); ++j) {
        if (placed[j])
            continue;
        const auto at = std::lower_bound(before.begin(), before.end(), after[j].ms - 14,
                                         [](const TrackStart& b, int ms) { return b.ms < ms; });
        for (auto i = at; i != before.end() && i->ms <= after[j].ms + 14; ++i) {
            const auto from = static_cast<size_t>(i - before.begin());
            if (!taken[from] && withinFrame(i->ms, after[j].ms)) {
                give(from, j);
                break;
            }
        }
    }
    for (size_t k = before.size(); k < texts.size(); ++k)
        moved.push_back(texts[k]);
    while (!moved.empty() && moved.back().empty())
        moved.pop_back();
    return moved;
}

bool followCuts(Session& s)
{
    std::vector<TrackStart> now = trackStarts(s.doc);
    if (now == s.textStarts)
        return false;
    bool changed = false;
    // Before any recording there is nothing the texts were laid on.
    if (!s.textStarts.empty()) {
        std::vector<TrackText> moved = textsOnStarts(s.texts.tracks, s.textStarts, now);
        changed = moved != s.texts.tracks;
        s.texts.tracks = std::move(moved);
    }
    s.textStarts = std::move(now);
    return changed;
}

void layTexts(Session& s) { s.textStarts = trackStarts(s.doc); }

} // namespace qs

namespace qs {

void setTexts(Session& s, AlbumTexts texts, std::optional<SleeveList> sleeve)
{
    if (s.refuseWhileBusy())
        return;
    recordEdit(s, edit::kEditTitles);
    s.texts = std::move(texts);
    if (sleeve)
        s.sleeve = std::move(*sleeve);
    layTexts(s);
    redrawTrackNames(s);
    s.announce(Change::Texts);
}

namespace {

// Overwriting: a list pasted now is what the user wants on the tracks;
// after cuts, a title typed since stays.
bool laySleeveTitles(Session& s, bool overwrite)
{
    const std::vector<std::string>& titles = s.sleeve.titles;
    if (titles.empty() || titles.size() != static_cast<size_t>(s.doc.trackCount))
        return false;
    std::vector<TrackText>& tracks = s.texts.tracks;
    if (tracks.size() < titles.size())
        tracks.resize(titles.size());
    bool changed = false;
    for (size_t k = 0; k < titles.size(); ++k)
        if (tracks[k].title != titles[k] && (overwrite || tracks[k].title.empty())) {
            tracks[k].title = titles[k];
            changed = true;
        }
    while (!tracks.empty() && tracks.back().empty())
        tracks.pop_back();
    return changed;
}

} // namespace

void pasteSleeve(Session& s, SleeveList list)
{
    if (s.refuseWhileBusy())
        return;
    recordEdit(s, edit::kPasteTrackList);
    s.sleeve = std::move(list);
    if (laySleeveTitles(s, true)) {
        layTexts(s);
        redrawTrackNames(s);
    }
    s.announce(Change::Texts);
}

void setSleeveLengths(Session& s, std::vector<double> lengths)
{
    if (s.refuseWhileBusy())
        return;
    if (lengths == s.sleeve.lengths)
        return;
    recordEdit(s, edit::kSleeveLengths);
    if (s.sleeve.titles.size() != lengths.size())
        s.sleeve.titles.clear();
    s.sleeve.lengths = std::move(lengths);
    s.announce(Change::Texts);
}

bool takeSleeveTitles(Session& s)
{
    if (!laySleeveTitles(s, false))
        return false;
    layTexts(s);
    redrawTrackNames(s);
    s.announce(Change::Texts);
    return true;
}

} // namespace qs
