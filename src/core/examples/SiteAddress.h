#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The address of a recommended site as it may be opened: only web addresses. A bare
// "www." address gets "http://"; spaces and other characters URLs cannot hold are
// percent-encoded. Files, folders, programs, UNC paths and other schemes give nothing.
namespace siteaddress {

std::optional<QUrl> webAddress(const QString& text);

} // namespace siteaddress
