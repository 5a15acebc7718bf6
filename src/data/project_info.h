#pragma once
// The attributes of the open project and the two files that carry them inside the project package:
// "ATemp.arr" (passwords, names, titles, the bid's machine information) and "Info.ini".

#include "user_interaction.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace ruvo {

struct TPrjAttri {
    QString BuildUnit;          // the employer; BusConf.xml companyname
    QString ProjectName;
    // The two passwords are held and stored as verifiers (MakePasswordVerifier), never as their text;
    // an empty one stands for no password.
    QString ProjectPassword;    // asked for whenever the project is opened
    QString LockPassword;       // BOQ lock password
    QString FileTitle;          // title of the last generated tender or bid file
    QString TenderDocumentId;   // document identifier of the received tender
    QString ProjectGuid;        // Info.ini Guid
    QString PricingSoftwareCode;
    QString MachineInfo;        // where the bid was last saved
    QString GeneratingFlag;     // "True" while a tender or bid file is being generated
    QString Basis = QStringLiteral("2018"); // pricing basis, Info.ini Basis
};

// The fields of "ATemp.arr" in stored order.
struct TProjectInfoRecord {
    bool hasEmployer = true;
    QString ProjectPassword;
    QString LockPassword;
    QString ProjectName;
    QString FileTitle;
    QString MachineInfo;
    QString GeneratingFlag;
    QString BuildUnit; // only when hasEmployer
};

// A verifier of a password: libsodium's crypto_pwhash string (Argon2id with a random salt), which
// proves an entry without holding the password; empty for an empty password. Throws Error when the
// hash cannot be made (out of memory).
QString MakePasswordVerifier(const QString& password);
// True when the stored text is such a verifier rather than a password written in clear by older files.
bool IsPasswordVerifier(const QString& stored);
// Whether an entry is the password that `stored` holds: checked against a verifier, or compared
// exactly with a password in clear (an empty one matches only an empty entry).
bool PasswordMatches(const QString& stored, const QString& entry);
// The verifier of what is stored: a verifier as it is, a password in clear made into one.
QString AsPasswordVerifier(const QString& stored);

QByteArray EncodeProjectInfo(const TProjectInfoRecord& r);
// Nothing, with the reason in `error`, when the bytes do not hold a whole record.
std::optional<TProjectInfoRecord> DecodeProjectInfo(QByteArrayView bytes, QString* error = nullptr);

// The identifiers of this computer; each is empty text when it cannot be read (the disk a single blank).
QString GetProcessorId();
QString GetBoardSerial();
QString GetDiskSerial();
QString GetMacAddress(int n = 0);
// The five parts joined by ";": pricing-software code, processor, board, disk, network adapter.
QString ComputeMachineInfo(const QString& pricingSoftwareCode);

// Writes "ATemp.arr" and "Info.ini" into the working folder. In the bidding role the machine
// information is computed anew and stored in the attributes; `logMachineInfo` also writes it to the log.
void WriteProjectInfo(const QString& workingFolder, TPrjAttri& attrs, bool isTender, bool logMachineInfo = false);

// Reads "ATemp.arr" (and "Info.ini" beside it), asks for the project password and, when it matches,
// fills the attributes. Passwords that an older file holds in clear are taken as verifiers, so that the
// next save stores no clear text. False when cancelled, wrong ("请输入正确的密码！" is shown) or unreadable.
// `fileName` names the project file in the password prompt.
bool ReadProjectInfo(const QString& arrPath, TPrjAttri& attrs, bool isTender, IUserInteraction& ui,
                     const QString& fileName = QString());

} // namespace ruvo
