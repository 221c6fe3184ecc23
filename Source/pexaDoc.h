// The document: the game keeps nothing in it.
#pragma once

#include "framework/framework.h"

class CPexaDoc : public CDocument {
public:
    CPexaDoc() = default;
    ~CPexaDoc() override = default;

    BOOL OnNewDocument() override;
    void Serialize(CArchive& ar) override;
    void AssertValid() const override;
    void Dump() const override;
};
DECLARE_DYNCREATE(CPexaDoc)
