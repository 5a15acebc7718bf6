#pragma once
// The result documents of the enterprise platform: Status, Message and Content of every answer, the
// aptitude list, the project managers with their aptitudes, and the construction check of the
// data-exchange service. Texts are cut to the widths of the fields they end up in.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace ruvo {

// A project manager as the list shows him: name, identity-card number and his aptitudes.
struct TManager {
    QString Name;
    QString IDNo;
    QStringList Aptitudes; // the AptitudeName of each element below "ManagerAptitudes", in order
    QString Spare;
};

// Root children "Status" and "Message" of a result document, with the records under "Content".
struct TServiceAnswer {
    QString Status;
    QString Message;
    QStringList Aptitudes;    // aptitude list
    QList<TManager> Managers; // manager list
};

// Why a result document could not be read.
struct TAnswerError {
    enum Kind { NotXml, Refused, Missing };
    Kind kind = NotXml;
    QString text;
};

// What ParseServiceAnswer reads under "Content".
enum class TAnswerContent { None, Aptitudes, Managers };

// Reads a result document; nothing with the reason in `error` when it is no XML document or lacks
// "Status" (or "Content" where records are expected).
std::optional<TServiceAnswer> ParseServiceAnswer(const QString& document, TAnswerContent content, TAnswerError* error);

// The construction check: true when a unit under Manager/Units has a non-empty "Projects" element.
std::optional<bool> ParsePersonSignInfo(const QString& document, TAnswerError* error);

// Widths in GBK bytes of what the answers fill: the 内容 of a basic-information row (names and
// aptitudes), an identity-card number, a message.
inline constexpr int kOnlineTextBytes = 255;
inline constexpr int kIdNoBytes = 30;
inline constexpr int kMessageBytes = 1000;

// `text` cut to at most `bytes` GBK bytes without splitting a character.
QString CutToGbkWidth(const QString& text, int bytes);

} // namespace ruvo
