#pragma once
// The wait cursor for the lifetime of a scope: commands that block the user-interface thread
// (fetching data, querying a server) show it until they return. Scopes nest.

class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor &) = delete;
    CWaitCursor &operator=(const CWaitCursor &) = delete;
};
