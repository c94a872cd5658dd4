/*
 * Extends the tester fixture for tests that open the frmDiag and frmErrTyp windows, deleting any
 * left open and running pending deletions before the base TearDown. messages() gives the text of
 * each question or message shown so far.
 */
#pragma once

#include "TesterWindowFixture.h"

#include "tester/frmDiag.h"
#include "tester/frmErrTyp.h"

#include <QCoreApplication>
#include <QEvent>

// Closes whatever window a test left open before its state goes away.
class WindowFixture : public TesterWindowFixture {
protected:
    void TearDown() override
    {
        frmDiag::setConsistLoader({});
        delete frmErrTyp::existing();
        delete frmDiag::existing();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TesterWindowFixture::TearDown();
    }
    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QStringList messages() const
    {
        QStringList texts;
        for (const Message& m : answers.script.asked)
            texts << m.text;
        return texts;
    }
};
