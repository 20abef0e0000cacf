#pragma once
// The bytes an EV_RXCHAR announced to the event callback that the caller has not read yet.
// While some are held the reader does not poll the device for input (it would announce them
// again at once, over and over); it looks at the driver's input count on its ticks instead,
// and announces again only when more came.

class CAnnouncedBytes {
public:
    bool IsHolding() const { return m_held >= 0; }
    // A restart hands the bytes to the new callbacks.
    void Forget() { m_held = -1; }
    // After an announcement, with the driver's input count: nothing is held for an empty queue.
    void Hold(int queued)
    {
        if (queued > 0)
            m_held = queued;
    }
    // On a tick, with the driver's input count: true when more came than was announced. An
    // empty queue means the caller has read them all.
    bool Update(int queued)
    {
        if (queued <= 0) {
            m_held = -1;
            return false;
        }
        const bool grown = queued > m_held;
        m_held = queued;
        return grown;
    }

private:
    int m_held = -1;
};
