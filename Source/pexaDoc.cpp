// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "pexaDoc.h"

IMPLEMENT_DYNCREATE(CPexaDoc)

BOOL CPexaDoc::OnNewDocument() {
    if (!CDocument::OnNewDocument()) return FALSE;
    return TRUE;
}

// Nothing is stored and nothing is loaded.
void CPexaDoc::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
    } else {
    }
}

void CPexaDoc::AssertValid() const { CDocument::AssertValid(); }
void CPexaDoc::Dump() const { CDocument::Dump(); }
