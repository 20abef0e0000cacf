/*
 * Forwards a port's callback to a method of an object that the functor does not own: the receiver
 * must outlive the last call. Both arguments are passed on, and the method's result goes back to
 * the caller unchanged.
 */
#pragma once
// A port callback that calls a member function of one receiver object.

#include "portlib/CPortFunctor2.h"

template <typename T, typename R, typename A1, typename A2>
class TSpecificPortFunctor2 final : public CPortFunctor2<R, A1, A2> {
public:
    using CMember = R (T::*)(A1, A2);

    TSpecificPortFunctor2(CMember member, T* pReceiver) : m_member(member), m_pReceiver(pReceiver)
    {}

    R operator()(A1 first, A2 second) override { return (m_pReceiver->*m_member)(first, second); }

private:
    CMember m_member;
    T* m_pReceiver;
};

template <typename T>
using TPortDataFunctor = TSpecificPortFunctor2<T, bool, const unsigned char*, unsigned int>;
template <typename T>
using TPortEventFunctor = TSpecificPortFunctor2<T, bool, std::uint32_t, std::uint32_t>;
