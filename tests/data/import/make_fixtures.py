#!/usr/bin/env python3
"""Writes the import tests' input files: market data in the layouts vendors give it.
Run from this folder; the files are committed, so the tests never run this."""
import datetime as dt
import gzip
import random

rng = random.Random(2006)


def walk(price, steps, tick, sigma):
    out = []
    for _ in range(steps):
        price = max(tick, price + tick * round(rng.gauss(0, sigma)))
        out.append(price)
    return out


# One-minute E-mini S&P bars of three regular sessions in Chicago time (08:30 to 15:14 bar
# starts), as a 2006 vendor file: MM/DD/YYYY,HH:MM, header names of its own.
with open("esu06_1min_chicago.csv", "w", newline="") as f:
    f.write("Date,Time,Open,High,Low,Close,Volume\r\n")
    price = 1255.00
    for day in (14, 15, 16):
        t = dt.datetime(2006, 6, day, 8, 30)
        while t < dt.datetime(2006, 6, day, 15, 15):
            path = walk(price, 12, 0.25, 1.2)
            o, c = price, path[-1]
            h, l = max([o] + path), min([o] + path)
            v = rng.randint(300, 4000)
            f.write(f"{t:%m/%d/%Y},{t:%H:%M},{o:.2f},{h:.2f},{l:.2f},{c:.2f},{v}\r\n")
            price = c
            t += dt.timedelta(minutes=1)

# Nasdaq trades with ISO 8601 times and an offset (Chicago in winter, UTC-6), milliseconds.
with open("nqz20_trades_iso.csv", "w") as f:
    f.write("timestamp,price,size\n")
    t = dt.datetime(2020, 12, 1, 8, 30, 0)
    price = 12150.00
    for i in range(240):
        t += dt.timedelta(milliseconds=rng.choice([125, 250, 400, 900]))
        price += 0.25 * rng.choice([-1, 0, 0, 1])
        f.write(f"{t:%Y-%m-%dT%H:%M:%S}.{t.microsecond // 1000:03d}-06:00,{price:.2f},"
                f"{rng.randint(1, 5)}\n")

# Hang Seng trades as "YYYYMMDD HHMMSS" in Hong Kong time, header "Date Time;Last;Volume".
with open("hsi_trades_hongkong.csv", "w") as f:
    f.write("Date Time;Last;Volume\n")
    t = dt.datetime(2021, 3, 2, 9, 15, 0)
    price = 29100
    for i in range(180):
        t += dt.timedelta(seconds=rng.choice([0, 1, 1, 2]))
        price += rng.choice([-1, 0, 1])
        f.write(f"{t:%Y%m%d %H%M%S};{price};{rng.randint(1, 3)}\n")

# E-mini S&P trades with epoch milliseconds, gzip-compressed.
with gzip.open("esh21_trades_epoch_ms.csv.gz", "wt") as f:
    f.write("ts,price,qty\n")
    ms = int(dt.datetime(2021, 3, 1, 14, 30, tzinfo=dt.timezone.utc).timestamp() * 1000)
    price = 3850.00
    for i in range(200):
        ms += rng.choice([10, 300, 1500])
        price += 0.25 * rng.choice([-1, 0, 1])
        f.write(f"{ms},{price:.2f},{rng.randint(1, 20)}\n")
