#pragma once

#include "CliArguments.h"

#include <QTextStream>

// Runs one parsed command against the data file and returns the exit code: 0 success, 1 when
// loading, saving or exporting fails (or a named project, filter or style does not exist), 2 for
// a usage error.
class CliRunner
{
public:
    CliRunner(QTextStream &out, QTextStream &err);
    int run(const CliArguments &arguments);

private:
    QTextStream &m_out;
    QTextStream &m_err;
};
