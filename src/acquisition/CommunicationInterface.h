#pragma once

#include <QString>

// A source of timer bytes: the TCP connection to the timer or the demo file. The acquisition
// thread opens and reads it; the user-interface thread may Close it at any time to wake a
// blocked Read, so every implementation must allow Close to race a Read.
class CommunicationInterface {
public:
    virtual ~CommunicationInterface() = default;

    // Opens the source; false leaves a last-error text.
    virtual bool Open() = 0;
    // A Read that waits longer than `seconds` without data fails.
    virtual bool SetReadFailTimeout(int seconds) = 0;
    // Reads at most `maxBytes` bytes into `buffer`; `bytesRead` receives the count.
    // False (with a last-error text) when nothing could be read; the source may then be closed.
    virtual bool Read(char* buffer, int maxBytes, int& bytesRead) = 0;
    // True when the last Read failed only because no byte came within the read time-out: the
    // source is quiet, which tells nothing against the peer (a re-open shows whether it is there).
    virtual bool ReadTimedOut() { return false; }
    virtual bool IsOpen() = 0;
    virtual void Close() = 0;
    // Closes as Close does and keeps every later Open and Read failing at once, until Resume. An
    // owner that ends the reader cancels rather than closes: a Close that comes just before the
    // reader's next Open begins cannot end that Open.
    virtual void Cancel() = 0;
    // Lets Open work again after Cancel.
    virtual void Resume() = 0;
    // A copy of the text of the last failure.
    virtual QString GetLastErrorText() = 0;
};
