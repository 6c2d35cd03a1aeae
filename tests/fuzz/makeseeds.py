#!/usr/bin/env python3
"""Writes the fuzz seeds in corpus/: small answers built from the device's
wire formats, as a device sends them. Run again after changing a format."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def head(code):
    return bytes([0x35, 0xA4, code])


def file_answer(text):
    return head(0x0B) + struct.pack(">I", len(text)) + text


def chunks(*pieces):
    return b"".join(bytes([len(p)]) + p for p in pieces)


def state_record(size=61, on=1, light=15, playing=2, clock=1, sd=16000000000,
                 start=b"08:00:00", stop=b"22:30:00", angle=300, list_index=1,
                 player=3, hotspot=1, mobile=1):
    r = bytearray(max(size, 61))
    r[0:3] = head(0x0A)
    r[3] = on
    r[5] = light & 0xFF
    r[6:8] = struct.pack(">h", playing)
    r[9] = clock
    r[10:18] = struct.pack(">Q", sd)
    r[18], r[19] = len(start), len(stop)
    texts = start + stop
    r[20:20 + len(texts)] = texts
    r[36:38] = struct.pack(">H", angle)
    r[39], r[41] = 1, 1
    r[42:48] = bytes([1, 2, 3, 4, 5, 6])
    r[50] = list_index & 0xFF
    r[54] = player
    r[59], r[60] = hotspot, mobile
    return bytes(r[:size])


PLAYLIST = b"clip.mp4,12.5M,3,\r\nintro.mp4,800K,1,\r\nloop.mp4,2.1M,10,\r\n"

SEEDS = {
    "fuzz_staterecord": {
        "full": state_record(),
        "without-4g": state_record(60),
        "without-player": state_record(54),
        "shortest": state_record(48),
        "too-short": state_record(47),
        "no-playlist": state_record(list_index=-1, playing=-1, player=4),
        "sd-top-bit": state_record(sd=0x8000000000000001),
        "long-time-texts": state_record(start=b"08:00:00\0\0", stop=b"22:30"),
    },
    "fuzz_playlistanswer": {
        "three-items": file_answer(PLAYLIST),
        "empty": file_answer(b""),
        "cycles-not-a-number": file_answer(b"clip.mp4,12.5M,x,\r\n"),
        "empty-size-field": file_answer(b"clip.mp4,,3,\r\nok.mp4,1M,2\n"),
        "zero-byte": file_answer(b"a.mp4,1M,2,\r\n\0b.mp4,2M,3,\r\n"),
        "utf8-names": file_answer("Gerät.mp4,1M,2,\r\nвидео.mp4,3M,1,\r\n".encode()),
    },
    "fuzz_videolistanswer": {
        "three-videos": file_answer(b"clip.mp4;12.5M\nintro.mp4;800K;x\nloop.mp4;2.1M\n"),
        "empty": file_answer(b""),
        "one-field": file_answer(b"clip.mp4\nloop.mp4;;2M\n"),
    },
    "fuzz_multilistsanswer": {
        "three-lists": file_answer(b"default.txt\nparty.txt\r\nnight.txt\n"),
        "empty": file_answer(b""),
        "blank-lines": file_answer(b"\n\na.txt\n\n"),
    },
    "fuzz_nameanswer": {
        "in-use": head(0x0C) + b"\0\x0bparty.txt",
        "empty": head(0x0C) + b"\0\0",
        "zero-inside": head(0x0C) + b"\0\x05ab\0cd",
    },
    "fuzz_playlistrefresh": {
        "refresh": (head(0x0C) + b"\0\x0bparty.txt") + b"\x1e" + file_answer(PLAYLIST)
        + b"\x1e" + state_record(),
        "path-in-name": (head(0x0C) + b"\0\x0b../up/../x.txt") + b"\x1e"
        + file_answer(PLAYLIST) + b"\x1e" + state_record(54),
        "dot-dot": (head(0x0C) + b"\0\x02..") + b"\x1e" + file_answer(b"a,b,1\n"),
    },
    "fuzz_loganswer": {
        "log": head(0x0B) + b"boot ok\nwifi: hotspot up\nplayer: start party.txt\n",
        "zero-inside": head(0x0B) + b"first\0second",
        "bad-utf8": head(0x0B) + b"\xff\xfe\xc3(\xe2\x82 end",
    },
    "fuzz_searchanswer": {
        "device": b"HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=1800\r\n"
        b"SERVER:ORV_57M_4G\r\nLOCATION:192.168.2.1\r\nST: ssdp:orvane_client\r\n",
        "repeated-lines": b"SERVER:a\r\nLOCATION:10.0.0.1\r\nSERVER:b\r\nLOCATION:\r\n",
        "lf-only": b"SERVER:ORV_63M\nLOCATION:192.168.0.1\n",
        "no-location": b"SERVER:ORV_63M\r\n",
    },
    "fuzz_passwordfile": {
        "two-devices": b"ORV_120K_A,abcd1234\nORV_63M_B,zz,zz,zz\n",
        "crlf-and-duplicates": b"dev,first111\r\ndev,second22\r\n",
        "no-comma": b"devabcd1234\n",
        "zero-byte": b"dev,abcd1234\0junk\nx,y",
        "with-addresses": b"ORV_57M_4G,abcd1234,192.168.2.1,192.168.0.7\nold,zzzzzzzz\n",
    },
    "fuzz_passwordroundtrip": {
        # FuzzedDataProvider takes the length bytes and the flags from the end.
        "ascii": b"ORV_57Mabcd1234ORV_63Kzzzzzzzz\x01\x01\x01\x01",
        "comma-and-newline": b"a,bpw\nxc\rdp\x01\x01\x01\x01",
    },
    # The first byte is the request's code.
    "fuzz_answerhead": {
        "state": b"\x0a" + head(0x0A) + b"\x01\x00",
        "other-code": b"\x0c" + head(0x0A),
        "short": b"\x0b\x35\xa4",
    },
    # Code, first payload byte, size bound (0: the real one), the answer held
    # before, then chunks as a length byte and their bytes.
    "fuzz_answerassembly": {
        "state-whole": b"\x0a\x00\x00\x00" + chunks(state_record()),
        "state-in-pieces": b"\x0a\x00\x00\x06cached"
        + chunks(b"junk", state_record()[:30], state_record()[30:]),
        "index-then-more": b"\x0c\x00\x00\x00" + chunks(head(0x0C) + b"\x00\x02", b"more"),
        "file-pieces": b"\x0b\x03\x00\x00" + chunks(head(0x0C) + b"late", file_answer(b"a,"),
                                                       b"b,", b"c\n", b"", b"after silence"),
        "over-bound": b"\x0b\x00\x20\x00" + chunks(file_answer(b"x" * 20), b"y" * 40),
        "command": b"\x06\x00\x00\x02ok" + chunks(head(0x07) + b"x", head(0x06) + b"done"),
    },
    "fuzz_devicereplies": {
        "accepted": b"1",
        "refused": b"0 wrong",
        "file-received": b"\x01\x01",
        "file-refused": b"\x00",
    },
    "fuzz_playingindex": {
        "one-byte": head(0x0C) + b"\x05",
        "minus-one": head(0x0C) + b"\xff",
        "two-bytes": head(0x0C) + b"\x01\x02",
        "three-bytes": head(0x0C) + b"\x00\x01\x02",
    },
    "fuzz_devicetext": {
        "latin": "Lobby screen".encode(),
        "hebrew": "שלום.mp4".encode(),
        "override": "\u202eexe.txt".encode(),
        "isolates": "a\u2066b\u2069c\u200f".encode(),
    },
    "fuzz_clilog": {
        "log": "5\ufffd\x0bboot ok\r\nwifi up\r\n".encode(),
        "escapes": b"\x1b[2J\x1b]52;c;aGk=\x07\r\nok\rFAILED\n\xc2\x9b",
        "bidi": "\u202eevil\n\u2066x".encode(),
    },
    "fuzz_workerline": {
        "result": b'{"event":"result","device":"192.168.2.1","command":"videos","ok":true,'
        b'"error":"","videos":[{"name":"\\u001b[2Ja.mp4","size":"1"}]}',
        "status": b'{"event":"result","status":{"playlist":"%1\\u009b","playing_index":2,'
        b'"clock":{"start":"\\u0007"},"versions":{"core":"\\u202e"}}}',
        "password": b'{"event":"password"}',
        "progress": b'{"event":"progress","file":"a\\r.mp4","stage":"sending","percent":5}',
        "not-json": b"orvane-cli: something\n",
    },
}

for target, files in SEEDS.items():
    directory = os.path.join(HERE, "corpus", target)
    os.makedirs(directory, exist_ok=True)
    for name, content in files.items():
        with open(os.path.join(directory, name), "wb") as f:
            f.write(content)
