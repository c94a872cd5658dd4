#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>
#include <utility>

// Mean wall time of one iteration of each benchmark, by name, for the ratios a
// benchmark program prints at the end.
inline std::map<std::string, double>& meanSeconds()
{
    static std::map<std::string, double> m;
    return m;
}

// Times the whole benchmark loop it is declared around and records the mean.
class Stopwatch {
public:
    Stopwatch(benchmark::State& state, std::string name)
        : m_state(state), m_name(std::move(name)), m_start(std::chrono::steady_clock::now())
    {
    }
    ~Stopwatch()
    {
        if (m_state.iterations() == 0)
            return;
        const std::chrono::duration<double> d = std::chrono::steady_clock::now() - m_start;
        meanSeconds()[m_name] = d.count() / double(m_state.iterations());
    }

private:
    benchmark::State& m_state;
    std::string m_name;
    std::chrono::steady_clock::time_point m_start;
};
