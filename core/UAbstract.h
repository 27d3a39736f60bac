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

} // namespace UAbstract
