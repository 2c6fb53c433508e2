#pragma once

#include <QWebEngineUrlRequestInterceptor>

#include <atomic>
#include <functional>

// What the page may ask of the network: nothing until the user allows it for the document.
// Our scheme and what a page makes of itself (data:, blob:, about:) pass; file: addresses never
// do (the disk is not the page's); every other address is blocked and counted unless the
// document is allowed. Two holes remain that no request shows: <link rel=preconnect> opens a
// connection without a request, and WebRTC's ICE/STUN traffic goes past the gate (the browser
// takes RTCPeerConnection away from pages that are not allowed).
class NetworkGate : public QWebEngineUrlRequestInterceptor
{
public:
    // blocked gets the count of the document's blocked requests so far, always later, from the
    // event loop of the gate's thread.
    explicit NetworkGate(std::function<void(int count)> blocked, QObject *parent = nullptr);

    // A new document: nothing blocked yet; allowed: its requests pass.
    void startDocument(bool allowed);

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

private:
    std::function<void(int)> m_blocked;
    std::atomic<bool> m_allowed { false };
    std::atomic<int> m_count { 0 };
    std::atomic<bool> m_reportPending { false };
};
