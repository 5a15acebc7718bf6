#pragma once
// The error raised inside an operation; the command that started it shows the message.

#include <QString>
#include <stdexcept>

namespace ruvo {

class Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromUtf8(what()); }
};

} // namespace ruvo
