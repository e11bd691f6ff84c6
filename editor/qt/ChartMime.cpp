/*
 * Turns a chart clip into clipboard or drag data, and reads such data back. Writing puts chords
 * under the chord-fragment type, with their MIDI beside them when there is any, or else pattern
 * entries under the pattern type, plus a local file URL when one is given. Reading goes through
 * bounded. It prefers chords to patterns, takes MIDI only when neither yields bytes, and collects
 * every local file URL.
 */
#include "editor/qt/ChartMime.h"

#include "song/ChartFragments.h"

#include <QMimeData>
#include <QUrl>

namespace ptx::editor {

namespace {

QByteArray bytesOf(const std::vector<std::uint8_t>& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// Returns an empty vector both when the format is missing and when it is over kMaxClipBytes. The
// caller cannot tell the two apart, so an oversized offer falls through to the next format.
std::vector<std::uint8_t> bounded(const QMimeData& data, const char* type)
{
    const QString mime = QString::fromLatin1(type);
    if (!data.hasFormat(mime))
        return {};
    const QByteArray bytes = data.data(mime);
    if (std::size_t(bytes.size()) > kMaxClipBytes)
        return {};
    return {bytes.begin(), bytes.end()};
}

} // namespace

QMimeData* toMimeData(const ChartClip& clip, const std::filesystem::path& file)
{
    if (clip.empty())
        return nullptr;
    // The caller takes ownership of the returned object.
    auto* data = new QMimeData;
    if (!clip.song.empty()) {
        data->setData(QString::fromLatin1(kChordFragmentMimeType), bytesOf(clip.song));
        if (!clip.midi.empty())
            data->setData(QString::fromLatin1(kMidiMimeType), bytesOf(clip.midi));
    } else {
        data->setData(QString::fromLatin1(kPatternFragmentMimeType), bytesOf(clip.pattern));
    }
    if (!file.empty())
        data->setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
    return data;
}

bool hasChartFormat(const QMimeData& data)
{
    return data.hasFormat(QString::fromLatin1(kChordFragmentMimeType))
           || data.hasFormat(QString::fromLatin1(kPatternFragmentMimeType));
}

ChartDrop fromMimeData(const QMimeData& data)
{
    ChartDrop drop;
    drop.clip.song = bounded(data, kChordFragmentMimeType);
    if (drop.clip.song.empty())
        drop.clip.pattern = bounded(data, kPatternFragmentMimeType);
    // MIDI is read only when neither chart format gave bytes, which includes a chart format that
    // was present but too large.
    if (drop.clip.empty())
        drop.midi = bounded(data, kMidiMimeType);
    for (const QUrl& url : data.urls())
        if (url.isLocalFile())
            drop.files.emplace_back(url.toLocalFile().toStdString());
    return drop;
}

} // namespace ptx::editor
