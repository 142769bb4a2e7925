#pragma once
// Merging clips into one text, and writing merged or shown clips to files.
#include <QString>
#include <vector>

class QTextDocument;
class TClips;
class TEditCache;
class TImageCache;

namespace tools {

// A selected list row as merging needs it.
struct TMergeSource {
    qint64 ClipId = 0;
    QString Type;
};

// Loads each text clip of `sources` (pictures skipped) into `cache` and returns their plain
// texts, each preceded by CR LF. Afterwards `cache` holds the merged text in the default clip
// font, black, no style, in rich-text mode.
QString BuildMergedText(TClips& clips, TEditCache& cache, const std::vector<TMergeSource>& sources,
                        const QString& defFont, int defSize);

// True when the name's extension, upper-cased, is `upperSuffix` (without the dot).
bool HasSuffix(const QString& fileName, const QString& upperSuffix);

// Writes `doc` as RTF for a ".rtf" name, else `plainText` as a text file in the local code
// page ended by one line break. Empty on success, else the file error's text.
QString WriteTextOrRtf(const QString& fileName, const QTextDocument& doc, const QString& plainText);

// Saves the picture: a JPEG (quality 90) for ".jpg", else a bitmap as BMP and a metafile as
// EMF whatever the name. Empty on success, else the error's text.
QString SavePicture(const QString& fileName, const TImageCache& picture);

// Writes `bytes` to `fileName`; empty on success, else the file error's text.
QString WriteFileBytes(const QString& fileName, const QByteArray& bytes);

}  // namespace tools
