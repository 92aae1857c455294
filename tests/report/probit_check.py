"""The report's fit against statsmodels' probit regression on a table of data sets.

With the lapse rate held at 0 the report's model is a probit regression of the
answers on d: P("longer") = Phi(b0 + b1 d), so mu = -b0 / b1 and sigma = 1 / b1.
Each data set's mu must agree within 0.01 px and sigma within 1 %; with the lapse
rate free, the report's log-likelihood must be at least the probit optimum's, and
at least the best that scipy's bounded minimiser finds from a few starts.

    probit_check.py FIT_TABLE TABLE.tsv
"""
import subprocess
import sys

import numpy as np
import statsmodels.api as sm
from scipy.optimize import minimize
from scipy.stats import norm


def data_sets(path):
    for line in open(path, encoding="utf-8"):
        line = line.rstrip("\n")
        if not line or line.startswith("#"):
            continue
        name, cells = line.split("\t")
        levels = [tuple(int(x) for x in cell.split(":")) for cell in cells.split()]
        yield name, levels


def probit(levels):
    d, y = [], []
    for level, n, longer in levels:
        d += [level] * n
        y += [1] * longer + [0] * (n - longer)
    result = sm.Probit(np.array(y, float), sm.add_constant(np.array(d, float))).fit(disp=0, tol=1e-12, maxiter=200)
    b0, b1 = result.params
    return -b0 / b1, 1 / b1, result.llf


def free_fit(levels, mu0, sigma0):
    d = np.array([l[0] for l in levels], float)
    n = np.array([l[1] for l in levels], float)
    k = np.array([l[2] for l in levels], float)

    def minus_loglik(theta):
        mu, log_sigma, lapse = theta
        p = lapse / 2 + (1 - lapse) * norm.cdf((d - mu) / np.exp(log_sigma))
        p = np.clip(p, 1e-300, 1 - 1e-16)
        return -np.sum(k * np.log(p) + (n - k) * np.log1p(-p))

    best = None
    for lapse in (0.0, 0.03, 0.06, 0.1):
        r = minimize(minus_loglik, [mu0, np.log(sigma0), lapse], method="L-BFGS-B",
                     bounds=[(None, None), (np.log(0.05), None), (0.0, 0.1)])
        if best is None or r.fun < best.fun:
            best = r
    return -best.fun


def main():
    tool, table = sys.argv[1], sys.argv[2]
    ours = {}
    for line in subprocess.run([tool, table], check=True, capture_output=True, text=True).stdout.splitlines():
        name, *figures = line.split("\t")
        ours[name] = [float(x) for x in figures]
    failures = 0
    checked = 0
    for name, levels in data_sets(table):
        mu, sigma, ll = probit(levels)
        mu0, sigma0, ll0, mu_free, sigma_free, lapse, ll_free = ours[name]
        problems = []
        if abs(mu0 - mu) > 0.01:
            problems.append(f"mu {mu0:.6f}, statsmodels {mu:.6f}")
        if abs(sigma0 - sigma) > 0.01 * sigma:
            problems.append(f"sigma {sigma0:.6f}, statsmodels {sigma:.6f}")
        if ll_free < ll - 1e-9:
            problems.append(f"log-likelihood with the lapse rate free {ll_free:.9f} below the probit optimum {ll:.9f}")
        ll_scipy = free_fit(levels, mu, sigma)
        if ll_free < ll_scipy - 1e-6:
            problems.append(f"log-likelihood with the lapse rate free {ll_free:.9f} below scipy's {ll_scipy:.9f}")
        if not 0 <= lapse <= 0.1:
            problems.append(f"lapse rate {lapse} outside [0, 0.1]")
        checked += 1
        status = "ok" if not problems else "FAILED: " + "; ".join(problems)
        print(f"{name:18} mu {mu0:9.4f} (statsmodels {mu:9.4f})  sigma {sigma0:8.4f} ({sigma:8.4f})  "
              f"free: mu {mu_free:8.4f} sigma {sigma_free:7.4f} lapse {lapse:.4f} loglik {ll_free:.4f} "
              f"(probit {ll:.4f}, scipy {ll_scipy:.4f})  {status}")
        failures += bool(problems)
    if checked != len(ours) or checked == 0:
        print(f"the fit tool gave {len(ours)} data sets, the table has {checked}")
        return 1
    print(f"{checked - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
