#pragma once
// The version window shown when a project was made by another version of the program.

#include "version_check.h"

#include <QDialog>

class QLabel;

namespace ruvo {

class Tfrm_UpdateProgram : public QDialog {
    Q_OBJECT
public:
    // `result` of CompareVersions: 0 incompatible, 1 compatible with a newer file.
    Tfrm_UpdateProgram(int result, const VersionRecord& program, const VersionRecord& file, QWidget* parent = nullptr);
    QLabel* lblLink = nullptr;
};

// The link text for a comparison result.
QString VersionWindowText(int result);

} // namespace ruvo
