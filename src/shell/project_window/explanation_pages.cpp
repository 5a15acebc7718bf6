/*
 * Install puts a QTextEdit into each of the two explanation sheets, which it finds by name in the
 * window, and then fills the editors the session has a text for. Until it has run, both getters
 * return null and SetReadOnly must not be called, because Install is what sets the editor
 * pointers.
 */
#include "explanation_pages.h"

#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>

namespace ruvo {

struct TExplanationPages::Impl {
    QWidget* window = nullptr;
    TProjectSession* session = nullptr;
    IUserInteraction* ui = nullptr;
    QTextEdit* tender = nullptr;
    QTextEdit* bid = nullptr;
};

TExplanationPages::TExplanationPages(QWidget& window, TProjectSession& session, IUserInteraction& ui)
    : QObject(&window), d(std::make_unique<Impl>()) {
    d->window = &window;
    d->session = &session;
    d->ui = &ui;
}

TExplanationPages::~TExplanationPages() = default;

void TExplanationPages::Install() {
    // Pairs each sheet name with the address of the Impl pointer to fill, so one loop body makes
    // both editors; CxTSzbsm gives an editor named CxTSzbsmEditor.
    for (auto [name, editor] : {std::pair{"CxTSzbsm", &d->tender}, std::pair{"CxTStbsm", &d->bid}}) {
        auto* s = d->window->findChild<QWidget*>(QString::fromLatin1(name));
        auto* l = new QVBoxLayout(s);
        *editor = new QTextEdit(s);
        (*editor)->setObjectName(QString::fromLatin1(name) + QStringLiteral("Editor"));
        l->addWidget(*editor);
    }
    if (d->session->hasTenderExplanation)
        d->tender->setPlainText(QString::fromUtf8(d->session->tenderExplanation));
    if (d->session->hasBidExplanation)
        d->bid->setPlainText(QString::fromUtf8(d->session->bidExplanation));
}

QTextEdit* TExplanationPages::TenderEditor() const { return d->tender; }
QTextEdit* TExplanationPages::BidEditor() const { return d->bid; }

bool TExplanationPages::LoadTenderRtf(const QString&) { return false; }

void TExplanationPages::CommitTo(TProjectSession&) {}

void TExplanationPages::SetReadOnly(bool readOnly) {
    d->tender->setReadOnly(readOnly);
    d->bid->setReadOnly(readOnly);
}

} // namespace ruvo
