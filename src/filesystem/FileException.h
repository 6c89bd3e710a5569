#pragma once

#include <QString>

#include <exception>

// A failed file operation, reported with the text of its cause.
class CFileException : public std::exception {
public:
    enum Cause {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14,
        // The destination's file system refuses the name: bytes that are no
        // text in its encoding (EILSEQ), or longer than it takes.
        nameNotStorable = 15,
    };

    CFileException() = default;
    CFileException(int cause, int osError, const QString& fileName)
        : m_cause(cause), m_lOsError(osError), m_strFileName(fileName)
    {
    }

    // The cause's text with the file name put in for %1.
    QString GetErrorMessage() const;
    const char* what() const noexcept override { return "file exception"; }

    static int OsErrorToCause(int osError);
    // An OS error in a few words, "input/output error", for what names the
    // folder itself.
    static QString ReasonText(int osError);
    // The exception for an errno, as a value.
    static CFileException FromOsError(int osError, const QString& fileName)
    {
        return CFileException(OsErrorToCause(osError), osError, fileName);
    }
    [[noreturn]] static void ThrowOsError(int osError, const QString& fileName);

    int m_cause = none;
    int m_lOsError = 0;
    QString m_strFileName;
};
