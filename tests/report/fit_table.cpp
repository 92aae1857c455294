// The report's fit of each data set of a table (name, then d:answers:longer
// cells), with the lapse rate held at 0 (a probit regression) and free, printed in
// full precision for a fitter of another program to be held against:
//   name  mu_probit  sigma_probit  loglik_probit  mu  sigma  lapse  loglik
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "report/fit.h"

int main(int argc, char** argv) {
    using namespace ponzo::report;
    if (argc != 2) {
        std::cerr << "usage: fit_table TABLE.tsv\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "fit_table: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            std::cerr << "fit_table: no tab in: " << line << "\n";
            return 1;
        }
        std::vector<Level> levels;
        std::istringstream cells(line.substr(tab + 1));
        std::string cell;
        while (cells >> cell) {
            Level l;
            char colon1 = 0, colon2 = 0;
            std::istringstream parts(cell);
            if (!(parts >> l.d >> colon1 >> l.n >> colon2 >> l.longer) || colon1 != ':' || colon2 != ':') {
                std::cerr << "fit_table: not d:answers:longer: " << cell << "\n";
                return 1;
            }
            levels.push_back(l);
        }
        const Fit probit = FitPsychometric(levels, Lapse::Zero);
        const Fit free = FitPsychometric(levels, Lapse::Free);
        std::printf("%s\t%.17g\t%.17g\t%.17g\t%.17g\t%.17g\t%.17g\t%.17g\n", line.substr(0, tab).c_str(), probit.f.mu,
                    probit.f.sigma, probit.logLikelihood, free.f.mu, free.f.sigma, free.f.lapse, free.logLikelihood);
    }
    return 0;
}
