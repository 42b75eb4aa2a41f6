#!/usr/bin/env python3
"""Hostile-client benchmark for a running localbase.

Runs a series of abusive clients against the server, one after the other, while a well-behaved
client in its own process reads a small table every 50 ms over its own keep-alive connection and
records how long each read took. For each attack it prints what the attacker got, the good client's
latencies and failures during the attack, and the server's resident memory before and after.

The attackers connect from 127.0.0.1; the good client and the sign-ins used to set the run up bind
other loopback addresses (127.0.0.2, 127.0.0.3), so per-address limits aimed at the attacker do not
apply to them.

    bench/attack.py [--url URL] [--anon-key KEY] [--pid PID] [--only N,N]

URL and KEY default to $LOCALBASE_URL and $LOCALBASE_ANON_KEY (scripts/localbase start prints them).
"""

import argparse
import asyncio
import base64
import collections
import json
import multiprocessing
import os
import socket
import subprocess
import sys
import time
import urllib.parse

GOOD_ADDRESS = "127.0.0.2"
SETUP_ADDRESS = "127.0.0.3"
ATTACK_ADDRESS = "127.0.0.1"
STAFF_EMAIL = "walikelas@demo.wiramani.id"
HEAVY_EMAIL = "kepalamadrasah@demo.wiramani.id"
VICTIM_EMAIL = "admin@demo.wiramani.id"
GOOD_PATH = "/rest/v1/classes?select=id,name"
HEAVY_PATH = "/rest/v1/schedules?select=*,classes(*,students(*,attendance(*)))"


# ---------------------------------------------------------------- HTTP/1.1 over asyncio streams

class HttpReply:
    def __init__(self, status, headers, body):
        self.status = status
        self.headers = headers
        self.body = body


async def open_from(host, port, local, timeout=5.0):
    return await asyncio.wait_for(asyncio.open_connection(host, port, local_addr=(local, 0)), timeout)


def request_bytes(method, host, port, path, headers, body=b""):
    lines = [f"{method} {path} HTTP/1.1", f"Host: {host}:{port}"]
    lines += [f"{k}: {v}" for k, v in headers.items()]
    if body or method in ("POST", "PUT", "PATCH"):
        lines.append(f"Content-Length: {len(body)}")
    return ("\r\n".join(lines) + "\r\n\r\n").encode() + body


async def read_reply(reader):
    head = await reader.readuntil(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    status = int(lines[0].split(" ")[1])
    headers = {}
    for line in lines[1:]:
        if ":" in line:
            k, v = line.split(":", 1)
            headers[k.strip().lower()] = v.strip()
    if "content-length" in headers:
        body = await reader.readexactly(int(headers["content-length"]))
    elif headers.get("transfer-encoding", "").lower() == "chunked":
        parts = []
        while True:
            size = int((await reader.readuntil(b"\r\n")).split(b";")[0], 16)
            if size == 0:
                await reader.readuntil(b"\r\n")
                break
            parts.append(await reader.readexactly(size))
            await reader.readexactly(2)
        body = b"".join(parts)
    elif headers.get("connection", "").lower() == "close":
        body = await reader.read()
    else:
        body = b""
    return HttpReply(status, headers, body)


async def http_once(host, port, local, method, path, headers, body=b"", timeout=30.0):
    reader, writer = await open_from(host, port, local)
    try:
        hdrs = dict(headers)
        hdrs["Connection"] = "close"
        writer.write(request_bytes(method, host, port, path, hdrs, body))
        await writer.drain()
        return await asyncio.wait_for(read_reply(reader), timeout)
    finally:
        writer.close()


async def sign_in(host, port, anon, email, password, local):
    body = json.dumps({"email": email, "password": password}).encode()
    reply = await http_once(host, port, local, "POST", "/auth/v1/token?grant_type=password",
                            {"apikey": anon, "Content-Type": "application/json"}, body)
    if reply.status != 200:
        raise RuntimeError(f"sign-in of {email} failed: {reply.status} {reply.body[:200]!r}")
    return json.loads(reply.body)["access_token"]


def rest_headers(anon, token):
    return {"apikey": anon, "Authorization": f"Bearer {token}", "Accept": "application/json"}


# ---------------------------------------------------------------- the well-behaved client

def good_client(host, port, anon, token, samples, stop):
    """Child process: one read every 50 ms on a keep-alive connection; reconnects when closed.

    Puts (sent_at, seconds, ok, note) for each read on `samples`, times from time.monotonic()."""

    async def run():
        headers = rest_headers(anon, token)
        raw = request_bytes("GET", host, port, GOOD_PATH, headers)
        reader = writer = None
        next_at = time.monotonic()
        while not stop.is_set():
            now = time.monotonic()
            if next_at > now:
                await asyncio.sleep(next_at - now)
            next_at += 0.05
            sent = time.monotonic()
            ok, note = False, ""
            for attempt in range(2):
                try:
                    if writer is None:
                        reader, writer = await open_from(host, port, GOOD_ADDRESS)
                    writer.write(raw)
                    reply = await asyncio.wait_for(read_reply(reader), 10.0)
                    ok = reply.status == 200
                    note = "" if ok else f"status {reply.status}"
                    if reply.headers.get("connection", "").lower() == "close":
                        writer.close()
                        writer = None
                    break
                except asyncio.TimeoutError:
                    # Checked first: since Python 3.11 it is an OSError too.
                    if writer is not None:
                        writer.close()
                    writer = None
                    note = "no reply in 10 s"
                    break
                except (asyncio.IncompleteReadError, ConnectionError, OSError) as e:
                    # A keep-alive connection the server closed is retried once on a new one.
                    if writer is not None:
                        writer.close()
                    writer = None
                    note = type(e).__name__
                    if attempt == 1 or not isinstance(e, (asyncio.IncompleteReadError, ConnectionResetError,
                                                          BrokenPipeError)):
                        break
            samples.put((sent, time.monotonic() - sent, ok, note))
            if next_at < time.monotonic():
                next_at = time.monotonic()

    asyncio.run(run())


class GoodClientLog:
    def __init__(self, queue):
        self.queue = queue
        self.samples = []

    def drain(self):
        while True:
            try:
                self.samples.append(self.queue.get_nowait())
            except Exception:
                break

    def window(self, start, end):
        self.drain()
        return [s for s in self.samples if start <= s[0] < end]


def percentile(sorted_values, p):
    if not sorted_values:
        return float("nan")
    index = min(len(sorted_values) - 1, max(0, int(round(p / 100.0 * len(sorted_values) + 0.5)) - 1))
    return sorted_values[index]


def summarise_good(samples):
    latencies = sorted(s[1] for s in samples)
    failures = [s for s in samples if not s[2]]
    notes = collections.Counter(s[3] for s in failures)
    return {
        "reads": len(samples),
        "p50_ms": percentile(latencies, 50) * 1000,
        "p99_ms": percentile(latencies, 99) * 1000,
        "max_ms": (latencies[-1] if latencies else float("nan")) * 1000,
        "failures": len(failures),
        "failure_kinds": dict(notes),
    }


# ---------------------------------------------------------------- server memory

def rss_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return -1


def find_pid(host, port):
    out = subprocess.run(["pgrep", "-f", f"localbase.*--listen {host}:{port}"], capture_output=True, text=True)
    pids = [int(p) for p in out.stdout.split()]
    pids = [p for p in pids if p != os.getpid()]
    return pids[0] if pids else -1


# ---------------------------------------------------------------- attacks

def count(counter, key):
    counter[key] = counter.get(key, 0) + 1


async def attack_idle_connections(ctx):
    """600 TCP connections from one peer, opened and left silent for 10 s."""
    got = {}

    async def hold():
        try:
            reader, writer = await open_from(ctx.host, ctx.port, ATTACK_ADDRESS)
        except (OSError, asyncio.TimeoutError) as e:
            count(got, f"connect failed ({type(e).__name__})")
            return
        count(got, "connected")
        opened = time.monotonic()
        try:
            data = await asyncio.wait_for(reader.read(4096), 10.0)
            held = time.monotonic() - opened
            if data.startswith(b"HTTP/1.1 "):
                count(got, f"reply {data[9:12].decode()} then closed")
            elif data:
                count(got, "other bytes")
            else:
                count(got, f"closed by server after {round(held)} s")
        except asyncio.TimeoutError:
            count(got, "still open at 10 s")
        except (ConnectionError, OSError):
            count(got, "reset by server")
        finally:
            writer.close()

    await asyncio.gather(*(hold() for _ in range(600)))
    return got


async def attack_slow_heads(ctx):
    """600 connections each sending a request head one byte per second."""
    got = {}
    head = request_bytes("GET", ctx.host, ctx.port, GOOD_PATH, {"apikey": ctx.anon})

    async def trickle():
        try:
            reader, writer = await open_from(ctx.host, ctx.port, ATTACK_ADDRESS)
        except (OSError, asyncio.TimeoutError) as e:
            count(got, f"connect failed ({type(e).__name__})")
            return
        opened = time.monotonic()
        sent = 0
        outcome = None

        async def listen():
            return await reader.read(4096)

        listener = asyncio.ensure_future(listen())
        try:
            while sent < len(head) and time.monotonic() - opened < 15:
                if listener.done():
                    break
                writer.write(head[sent:sent + 1])
                sent += 1
                await asyncio.sleep(1.0)
            data = await asyncio.wait_for(listener, 5.0)
            held = time.monotonic() - opened
            if data.startswith(b"HTTP/1.1 "):
                outcome = f"reply {data[9:12].decode()} after ~{int(held)} s"
            elif data:
                outcome = "other bytes"
            else:
                outcome = f"closed after ~{int(held)} s"
        except asyncio.TimeoutError:
            outcome = "no answer at 15 s"
        except (ConnectionError, OSError):
            outcome = f"reset after ~{int(time.monotonic() - opened)} s"
        finally:
            listener.cancel()
            writer.close()
        # Seconds are bucketed coarsely so the table stays short.
        count(got, outcome.replace("~0 s", "<1 s"))

    await asyncio.gather(*(trickle() for _ in range(600)))
    return got


class WebSocket:
    """A minimal client: handshake, masked text frames out, text/close frames in."""

    def __init__(self, reader, writer):
        self.reader, self.writer = reader, writer
        self.close_code = None

    @classmethod
    async def connect(cls, host, port, path, local):
        reader, writer = await open_from(host, port, local)
        key = base64.b64encode(os.urandom(16)).decode()
        writer.write((f"GET {path} HTTP/1.1\r\nHost: {host}:{port}\r\nUpgrade: websocket\r\n"
                      f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode())
        head = await asyncio.wait_for(reader.readuntil(b"\r\n\r\n"), 5.0)
        if not head.startswith(b"HTTP/1.1 101"):
            writer.close()
            raise ConnectionError(head.split(b"\r\n")[0].decode())
        return cls(reader, writer)

    def send_text(self, text):
        self.writer.write(self.frame(text))

    @staticmethod
    def frame(text):
        data = text.encode()
        mask = os.urandom(4)
        n = len(data)
        if n < 126:
            header = bytes([0x81, 0x80 | n])
        elif n < 65536:
            header = bytes([0x81, 0x80 | 126]) + n.to_bytes(2, "big")
        else:
            header = bytes([0x81, 0x80 | 127]) + n.to_bytes(8, "big")
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(data))
        return header + mask + masked

    async def receive(self):
        """Returns the next text message, or None once the server closed."""
        while True:
            b0, b1 = await self.reader.readexactly(2)
            n = b1 & 0x7F
            if n == 126:
                n = int.from_bytes(await self.reader.readexactly(2), "big")
            elif n == 127:
                n = int.from_bytes(await self.reader.readexactly(8), "big")
            payload = await self.reader.readexactly(n)
            opcode = b0 & 0x0F
            if opcode == 0x8:
                self.close_code = int.from_bytes(payload[:2], "big") if len(payload) >= 2 else 1005
                return None
            if opcode == 0x1:
                return payload.decode()

    def close(self):
        self.writer.close()


async def attack_realtime_joins(ctx):
    """2,000 joins over 10 sockets: half to topics naming unknown tables, half re-joins of one topic.

    Five sockets send their 200 joins in one burst, five pace them at 80 a second."""
    got = {}
    path = f"/realtime/v1/websocket?apikey={urllib.parse.quote(ctx.anon)}&vsn=1.0.0"

    async def one_socket(index, paced):
        mode = "paced" if paced else "burst"

        def note(key):
            count(got, f"{mode}: {key}")

        try:
            ws = await WebSocket.connect(ctx.host, ctx.port, path, ATTACK_ADDRESS)
        except (OSError, ConnectionError, asyncio.TimeoutError) as e:
            note(f"socket refused ({e})")
            return
        note("sockets opened")

        async def reader():
            while True:
                try:
                    text = await asyncio.wait_for(ws.receive(), 5.0)
                except asyncio.TimeoutError:
                    return
                except asyncio.IncompleteReadError:
                    note("socket ended without close frame")
                    return
                except (ConnectionError, OSError) as e:
                    note(f"socket {type(e).__name__}")
                    return
                if text is None:
                    note(f"socket closed {ws.close_code}")
                    return
                message = json.loads(text)
                if message.get("event") == "phx_reply":
                    payload = message.get("payload", {})
                    status = payload.get("status")
                    reason = payload.get("response", {}).get("reason", "")
                    reason = reason.split(":")[0] if reason else ""
                    note(f"reply {status}" + (f" ({reason[:60]})" if reason else ""))
                elif message.get("event") == "system":
                    status = message.get("payload", {}).get("status")
                    text = message.get("payload", {}).get("message", "") if status != "ok" else ""
                    note(f"system {status}" + (f" ({text.split(':')[0][:50]})" if text else ""))

        listening = asyncio.ensure_future(reader())

        def join_frame(i):
            if i % 2 == 0:
                topic, table = f"realtime:attack-{index}-{i}", f"no_such_table_{index}_{i}"
            else:
                topic, table = "realtime:classes-feed", "classes"
            ref = str(i + 1)
            return WebSocket.frame(json.dumps({"topic": topic, "event": "phx_join", "ref": ref, "join_ref": ref,
                                               "payload": {"config": {"postgres_changes": [
                                                   {"event": "*", "schema": "public", "table": table}]},
                                                   "access_token": ctx.staff_token}}))

        try:
            if paced:
                for i in range(200):
                    if listening.done():
                        note("joins not sent (socket gone)")
                        continue
                    ws.writer.write(join_frame(i))
                    note("joins sent")
                    await asyncio.sleep(1 / 80)
            else:
                # One write: the server reads it all before it refuses, so its close frame arrives
                # instead of a reset for unread data.
                ws.writer.write(b"".join(join_frame(i) for i in range(200)))
                got[f"{mode}: joins sent"] = got.get(f"{mode}: joins sent", 0) + 200
            await ws.writer.drain()
        except (ConnectionError, OSError):
            note("send failed")
        await listening
        ws.close()

    await asyncio.gather(*(one_socket(i, i >= 5) for i in range(10)))
    return got


async def attack_heavy_embeds(ctx):
    """10 parallel reads of every schedule with its class, students and their attendance."""
    got = {}
    rows = []

    async def one(i):
        started = time.monotonic()
        try:
            reply = await http_once(ctx.host, ctx.port, ATTACK_ADDRESS, "GET", HEAVY_PATH,
                                    rest_headers(ctx.anon, ctx.heavy_token), timeout=60.0)
            rows.append((i, reply.status, len(reply.body), time.monotonic() - started,
                         reply.body[:120].decode("utf-8", "replace") if reply.status != 200 else ""))
            count(got, f"status {reply.status}")
        except (OSError, asyncio.TimeoutError, asyncio.IncompleteReadError) as e:
            rows.append((i, "-", 0, time.monotonic() - started, type(e).__name__))
            count(got, type(e).__name__)

    await asyncio.gather(*(one(i) for i in range(10)))
    for i, status, size, seconds, note in sorted(rows):
        print(f"    embed #{i}: status {status}, {size} bytes, {seconds:.2f} s {note}")
    return got


async def attack_wrong_passwords(ctx):
    """2,000 wrong passwords for one account, 50 at a time."""
    got = {}
    body = json.dumps({"email": VICTIM_EMAIL, "password": "not-the-password"}).encode()
    todo = iter(range(2000))

    async def worker():
        for _ in todo:
            try:
                reply = await http_once(ctx.host, ctx.port, ATTACK_ADDRESS, "POST",
                                        "/auth/v1/token?grant_type=password",
                                        {"apikey": ctx.anon, "Content-Type": "application/json"}, body)
                code = ""
                try:
                    parsed = json.loads(reply.body)
                    code = parsed.get("error_code") or parsed.get("error") or ""
                except ValueError:
                    pass
                count(got, f"status {reply.status}" + (f" {code}" if code else ""))
            except (OSError, asyncio.TimeoutError, asyncio.IncompleteReadError) as e:
                count(got, type(e).__name__)

    await asyncio.gather(*(worker() for _ in range(50)))
    # The real password of the attacked account, from another address, right after.
    try:
        await sign_in(ctx.host, ctx.port, ctx.anon, VICTIM_EMAIL, ctx.password, SETUP_ADDRESS)
        count(got, "right password from another address afterwards: signed in")
    except RuntimeError as e:
        count(got, "right password from another address afterwards: " + str(e).split(": ", 1)[1].split(" ")[0])
    return got


ATTACKS = [
    ("600 idle TCP connections, one peer, 10 s", attack_idle_connections),
    ("600 request heads at one byte per second", attack_slow_heads),
    ("2,000 realtime joins over 10 sockets", attack_realtime_joins),
    ("10 parallel heavy embeds (signed in)", attack_heavy_embeds),
    ("2,000 wrong passwords, 50 in parallel", attack_wrong_passwords),
]


# ---------------------------------------------------------------- driver

class Context:
    pass


def fmt_good(g):
    kinds = ", ".join(f"{k}: {v}" for k, v in g["failure_kinds"].items())
    return (f"reads {g['reads']:4d}  p50 {g['p50_ms']:7.1f} ms  p99 {g['p99_ms']:7.1f} ms  "
            f"max {g['max_ms']:7.1f} ms  failures {g['failures']}" + (f" ({kinds})" if kinds else ""))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--url", default=os.environ.get("LOCALBASE_URL"))
    parser.add_argument("--anon-key", default=os.environ.get("LOCALBASE_ANON_KEY"))
    parser.add_argument("--password", default=os.environ.get("WIRAMANI_DEMO_PASSWORD", "wiramani-demo"))
    parser.add_argument("--pid", type=int, default=None, help="localbase's process id (default: pgrep)")
    parser.add_argument("--only", default="", help="comma-separated attack numbers to run, e.g. 1,3")
    parser.add_argument("--pause", type=float, default=6.0, help="seconds of quiet between attacks")
    args = parser.parse_args()
    if not args.url or not args.anon_key:
        parser.error("the server's URL and anon key are needed (--url/--anon-key or LOCALBASE_URL/LOCALBASE_ANON_KEY)")

    url = urllib.parse.urlparse(args.url)
    ctx = Context()
    ctx.host, ctx.port, ctx.anon, ctx.password = url.hostname, url.port or 80, args.anon_key, args.password
    pid = args.pid if args.pid else find_pid(ctx.host, ctx.port)
    chosen = {int(n) for n in args.only.split(",") if n.strip()} or set(range(1, len(ATTACKS) + 1))

    async def setup():
        good = await sign_in(ctx.host, ctx.port, ctx.anon, STAFF_EMAIL, ctx.password, GOOD_ADDRESS)
        ctx.staff_token = await sign_in(ctx.host, ctx.port, ctx.anon, STAFF_EMAIL, ctx.password, SETUP_ADDRESS)
        ctx.heavy_token = await sign_in(ctx.host, ctx.port, ctx.anon, HEAVY_EMAIL, ctx.password, SETUP_ADDRESS)
        return good

    good_token = asyncio.run(setup())
    queue = multiprocessing.Queue()
    stop = multiprocessing.Event()
    child = multiprocessing.Process(target=good_client, args=(ctx.host, ctx.port, ctx.anon, good_token, queue, stop),
                                    daemon=True)
    child.start()
    log = GoodClientLog(queue)
    print(f"localbase at {args.url}, pid {pid}; good client: {STAFF_EMAIL} from {GOOD_ADDRESS}, "
          f"GET {GOOD_PATH} every 50 ms")

    results = []
    try:
        time.sleep(1.0)
        start = time.monotonic()
        time.sleep(5.0)
        baseline = summarise_good(log.window(start, time.monotonic()))
        print(f"\n[0] baseline, no attack (5 s)\n    good client: {fmt_good(baseline)}\n    RSS {rss_kib(pid)} KiB")
        results.append(("0 baseline", {}, baseline, rss_kib(pid), rss_kib(pid), 5.0))
        for number, (title, attack) in enumerate(ATTACKS, 1):
            if number not in chosen:
                continue
            rss_before = rss_kib(pid)
            print(f"\n[{number}] {title}")
            start = time.monotonic()
            got = asyncio.run(attack(ctx))
            end = time.monotonic()
            rss_after = rss_kib(pid)
            time.sleep(0.3)
            good = summarise_good(log.window(start, end))
            print(f"    took {end - start:.1f} s")
            print("    attacker got: " + "; ".join(f"{k}: {v}" for k, v in sorted(got.items())))
            print(f"    good client:  {fmt_good(good)}")
            print(f"    RSS before {rss_before} KiB, after {rss_after} KiB")
            if good["failures"] or good["p99_ms"] > 1000:
                print("    !! the good client failed or its p99 is above 1 s during this attack")
            results.append((f"{number} {title}", got, good, rss_before, rss_after, end - start))
            time.sleep(args.pause)
        print(f"\nRSS {rss_kib(pid)} KiB after {args.pause:.0f} s of quiet")
    finally:
        stop.set()
        child.join(3)
        if child.is_alive():
            child.terminate()

    print("\n| attack | s | good p50 ms | p99 ms | max ms | failures | RSS before → after KiB |")
    print("|---|---|---|---|---|---|---|")
    for name, _, good, before, after, seconds in results:
        print(f"| {name} | {seconds:.1f} | {good['p50_ms']:.1f} | {good['p99_ms']:.1f} | {good['max_ms']:.1f} | "
              f"{good['failures']} | {before} → {after} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
