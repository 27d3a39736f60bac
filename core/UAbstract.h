#pragma once
#include <QList>

namespace UAbstract
{

class IObservableSubject;

class IObserver
{
public:
    virtual ~IObserver() = default;
    virtual void Update(IObservableSubject* subject) = 0;
};

class IObservableSubject
{
public:
    virtual ~IObservableSubject() = default;
    virtual void Attach(IObserver* observer) = 0;
    virtual void Detach(IObserver* observer) = 0;
    virtual void Notify() = 0;
};

using ObserverList_t = QList<IObserver*>;

// Tells its observers, in the order they attached, that something changed. An observer attached twice
// is told twice. Observers are not owned and must not attach or detach while being told.
class TObservableSubject : public virtual IObservableSubject
{
public:
    void Attach(IObserver* observer) override { m_observers.append(observer); }
    void Detach(IObserver* observer) override { m_observers.removeAll(observer); }
    void Notify() override
    {
        for (IObserver* observer : m_observers)
            observer->Update(this);
    }

private:
    ObserverList_t m_observers;
};

// A sink for the progress of a long operation: a range, a step, a position and a cancelled flag. Every
// implementation inherits it as a virtual base, so a class may combine a concrete sink with another
// interface derived from this one and still hold one part of it. A sink is never deleted through this
// interface.
class IProgress
{
public:
    virtual void SetMax(int value) = 0;
    virtual void SetMin(int value) = 0;
    virtual void SetPosition(int value) = 0;
    virtual void SetStep(int value) = 0;
    virtual void Reset() = 0;
    virtual void Cancel() = 0;
    virtual bool IsCancelled() = 0;
    // Both return the position afterwards.
    virtual int StepIt() = 0;
    virtual int StepBack() = 0;

protected:
    ~IProgress() = default;
};

// The plain sink: keeps the numbers and the flag, checks nothing. Its members are public so that the
// owner of a finished operation can read them.
class TProgress : public virtual IProgress
{
public:
    TProgress() = default;
    virtual ~TProgress() = default;

    void SetMax(int value) override { Max = value; }
    void SetMin(int value) override { Min = value; }
    void SetPosition(int value) override { Position = value; }
    void SetStep(int value) override { Step = value; }
    // Back to the minimum through SetPosition, so an on-screen sink moves its control too.
    void Reset() override
    {
        SetPosition(Min);
        Cancelled = false;
    }
    // The running operation notices at its next look at the flag.
    void Cancel() override { Cancelled = true; }
    bool IsCancelled() override { return Cancelled; }
    int StepIt() override
    {
        SetPosition(Position + Step);
        return Position;
    }
    int StepBack() override
    {
        SetPosition(Position - Step);
        return Position;
    }

    qint32 Min = 0;
    qint32 Max = 100;
    qint32 Step = 1;
    qint32 Position = 0;
    bool Cancelled = false;
};

} // namespace UAbstract
