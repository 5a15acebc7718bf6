#pragma once
// INI files with the semantics of Windows private-profile files: section and key names compare
// without regard to letter case but are never trimmed (" FLSZ_ZY" and "FLSZ_ZY" are two keys), the
// first of duplicated sections or keys wins, and a missing file reads as empty. Files are read in
// GBK or UTF-8 and written in GBK with CR LF line ends, atomically; comments, blank lines and
// unknown entries keep their text and order when a value is written.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace ruvo {

class TIniFile {
public:
    // WriteThrough saves the file after every change, as private-profile files do; Buffered keeps
    // the changes in memory until UpdateFile.
    enum class Mode { WriteThrough, Buffered };

    explicit TIniFile(const QString& fileName, Mode mode = Mode::WriteThrough);
    // Parses bytes without a file behind them; changes stay in memory (ToBytes shows them).
    static TIniFile FromBytes(QByteArrayView bytes);

    const QString& FileName() const { return fileName_; }

    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    // Decimal, or hexadecimal with "$" or "0x"; anything else, or a value outside 32 bits, gives def.
    int ReadInteger(const QString& section, const QString& key, int def) const;
    // An integer other than 0, or "true"/"false" in any letter case; anything else gives def.
    bool ReadBool(const QString& section, const QString& key, bool def) const;

    // Writing throws std::invalid_argument for a name that cannot be stored (empty key, line break,
    // '=' in a key, ']' in a section) and std::runtime_error when the file cannot be saved.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);

    // Key names of a section in file order, each once, as first spelled.
    QStringList ReadSection(const QString& section) const;
    QStringList ReadSections() const;
    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;

    // Remove every occurrence of the section, or every occurrence of the key in the section.
    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& key);

    // Saves the file (GBK, CR LF) atomically; throws std::runtime_error on failure.
    void UpdateFile();
    // The bytes UpdateFile writes.
    QByteArray ToBytes() const;

private:
    TIniFile() = default;

    enum class Kind { Other, Blank, Comment, Section, Key };
    struct Line {
        Kind kind = Kind::Other;
        QString text;   // the whole line without its line end
        QByteArray raw; // original GBK bytes, written back unchanged while the line is untouched
        bool hasRaw = false;
        QString name;   // section or key name, exactly as written
        QString value;  // key value, trimmed and unquoted
    };
    struct Section {
        QString name;
        int header = 0; // line index of "[name]"
        int end = 0;    // one past its last line
        QHash<QString, int> keys; // folded key name -> line index of its first occurrence
        QStringList keyOrder;
    };

    void parse(QByteArrayView bytes);
    static Line parseLine(const QString& text);
    void reindex();
    const Section* findSection(const QString& section) const;
    const Line* findKey(const QString& section, const QString& key) const;
    void changed();

    QString fileName_;
    Mode mode_ = Mode::Buffered;
    bool unreadable_ = false; // the file exists but could not be read: never overwrite it
    std::vector<Line> lines_;
    std::vector<Section> sections_;            // every occurrence, in file order
    QHash<QString, int> sectionIndex_;         // folded name -> first occurrence in sections_
};

} // namespace ruvo
