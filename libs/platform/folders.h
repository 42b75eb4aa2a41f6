#pragma once
// Where files written for the user go: the documents and downloads folders.
#include <QString>

namespace platform {

class Folders {
public:
    using Interface = Folders;
    virtual ~Folders() = default;

    // Each returns an absolute path and creates the folder when it is missing.
    virtual QString documents() = 0;
    virtual QString downloads() = 0;
};

// The user's folders as the system names them. On Windows downloads is %USERPROFILE%\Downloads
// (where the browser puts files, whatever the shell's known folder says).
class StandardFolders : public Folders {
public:
    QString documents() override;
    QString downloads() override;
};

// Documents and Downloads inside a given folder (a test's temporary folder).
class TempFolders : public Folders {
public:
    explicit TempFolders(QString root);

    QString documents() override;
    QString downloads() override;

private:
    QString root_;
};

} // namespace platform
