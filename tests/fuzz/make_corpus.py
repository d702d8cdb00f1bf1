#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (tests/fuzz/corpus/NAME/).

Run from anywhere; the seeds are committed, this script says how they were
made: real answers of each model, the sample configuration, a saved
savmem.dat and a generated WAV recording."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

K3, KX2, KX3 = 0, 1, 2
MODEL_OM = {K3: b"OM APXSDFfLVR--;", KX2: b"OM APF---TBXI01;", KX3: b"OM APF---TBXI02;"}
DS = b"DS  7100  \x80\x80;"
IC = b"IC\x80\x80\x80\x80\x80;"


def key(code, held=False, shift=False):
    return bytes([0 | (32 if held else 0) | (16 if shift else 0), code])


def tick(n=1):
    return b"\x02" if n == 1 else bytes([3, n - 1])


def answer(data):
    return bytes([4, len(data)]) + data


def now(data):
    return bytes([6, len(data)]) + data


def client(data):
    return bytes([0, len(data)]) + data


def poll(freq=b"FA00007100000;", meter=b"BG05;"):
    # A tick sends "FA;" and takes the answer queued for it, the next tick
    # reads it and sends "BG;", the one after reads the S-meter.
    return answer(freq) + tick() + answer(meter) + tick() + tick()


VK = {c: ord(c) for c in "ABCEFGHKLMNOPQRSTUVWXZ0123456789"}
ENTER, SPACE, UP, DOWN, PERIOD, PGUP, F1, F4, F12 = 13, 32, 38, 40, 190, 33, 112, 115, 123


def keys(text):
    return b"".join(key(VK[c]) for c in text)


def radio_keys(model):
    s = bytes([model])
    s += poll()
    s += key(VK["F"]) + answer(b"BG07;") + key(VK["S"]) + key(VK["O"])
    s += key(VK["B"]) + key(VK["6"]) + poll(b"FA00014200000;")
    s += key(VK["E"]) + keys("7") + key(PERIOD) + keys("1") + key(ENTER)
    s += key(VK["M"]) + key(UP) + answer(b"BW0240;") + key(VK["W"]) + key(DOWN)
    s += keys("N023") + key(ENTER) + answer(b"MP002;") + key(ENTER)
    s += answer(DS) + key(F4) + key(F1) + key(PGUP) + keys("C3") + keys("G3") + key(VK["U"])
    s += key(SPACE) + answer(b"SW012;") + tick(3) + key(SPACE)
    s += key(VK["V"]) + answer(IC) + key(VK["X"]) + key(VK["M"])
    s += answer(b"KS025;") + key(VK["K"]) + key(UP) + key(VK["K"])
    s += key(VK["T"], held=True) + tick(25) + key(VK["Q"])
    return s


def pass_through(model):
    s = bytes([model])
    s += poll()
    s += client(b"FA;") + answer(b"FA00007100000;") + tick(2)
    s += client(b"IF;") + answer(b"IF00007100000     +000000 0002000001 ;") + tick(2)
    s += client(b"MD2;ID;") + answer(b"ID017;") + tick(3)
    s += client(b"FA00014074000;FA;") + answer(b"FA00014074000;") + tick(3)
    s += client(b"MD$;") + answer(b"MD$2;") + tick(2)
    return s


def sample_config():
    with open(os.path.join(ROOT, "config", "vor-lin.cfg"), "rb") as f:
        text = f.read()
    # The panel's radio on COM1, as the fuzz target puts it there.
    return text.replace(b"com=3", b"com=1")


DEFAULT_RECORDS = [
    b"01A00001900000B000019000000", b"01A00003600000B000036000000", b"02A00005400000B000054000000",
    b"01A00007100000B000071000000", b"03A00010100000B000101000000", b"02A00014200000B000142000001",
    b"02A00018100000B000181000001", b"02A00021200000B000212000001", b"02A00024890000B000248900001",
    b"02A00028500000B000285000001", b"52A00050150000B000501500001", b"04A00009600000B000096000000",
]


def savmem(band=b"6", channels=None):
    lines = [b"Vorlin v3.3   3.3b " + band] + DEFAULT_RECORDS
    channels = channels or [b"9"] * 10
    return b"".join(l + b"\r\n" for l in lines + channels)


def memory_files():
    sep = b"\n@@savmem.dat@@\n"
    cfg = sample_config()
    chans = [b"9"] * 10
    chans[3] = b"1100FA00014200000FB00014230000" + b"1"
    return {
        "sample_k3": bytes([K3]) + cfg + sep + savmem(),
        "sample_kx2_no_memory": bytes([KX2]) + cfg,
        "kx3_channels_band10": bytes([KX3]) + cfg.replace(b"debug=0", b"debug=1") + sep + savmem(b":", chans),
        "lf_only": bytes([K3]) + cfg.replace(b"\r\n", b"\n") + sep + savmem().replace(b"\r\n", b"\n"),
    }


def port_finder():
    cfg = sample_config().replace(b"com=1", b"com=3")
    end = b"\n@@end@@\n"
    return {
        "vor-lin_com7": bytes([0b0001, 7]) + cfg + end + bytes([0]) + bytes([14]) + b"FA00007100000;",
        "brenox_quimel_com2": bytes([0b1100, 2]) + cfg + end + cfg + end + bytes([0, 0, 0, 0, 0, 14])
        + b"FA00014200000;",
        "both_panel_names_silent_com1": bytes([0b10011, 3]) + cfg + end + cfg + end + bytes([0, 1]) + b"?",
    }


def wav(rate=8000, ms=50, extra=b""):
    frames = rate * ms // 1000
    data = b"".join(struct.pack("<h", 1000 if (i // 20) % 2 == 0 else -1000) for i in range(frames))
    fmt = struct.pack("<HHIIHH", 1, 1, rate, rate * 2, 2, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + extra + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def stereo_wav(rate=44100, ms=10):
    frames = rate * ms // 1000
    data = b"".join(struct.pack("<hh", 800, -800) for _ in range(frames))
    fmt = struct.pack("<HHIIHH", 1, 2, rate, rate * 4, 4, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def wave_files():
    return {
        "square_50ms.wav": wav(),
        "with_list_chunk.wav": wav(22050, 20, b"LIST" + struct.pack("<I", 5) + b"INFOx\0"),
        "data_longer_than_file.wav": wav(8000, 10)[:-40],
    }


def write(name, files):
    folder = os.path.join(HERE, "corpus", name)
    os.makedirs(folder, exist_ok=True)
    for file, data in files.items():
        with open(os.path.join(folder, file), "wb") as f:
            f.write(data)


def main():
    names = {K3: "k3", KX2: "kx2", KX3: "kx3"}
    write("fuzz_radio_keys", {names[m] + "_session": radio_keys(m) for m in names}
          | {"k3_swr_smcorr_debug_session": radio_keys(K3 | 4 | 8 | 16 | 32)})
    write("fuzz_pass_through", {names[m] + "_client": pass_through(m) for m in names})
    write("fuzz_memory_files", memory_files())
    write("fuzz_port_finder", port_finder())
    write("fuzz_wave_duration", wave_files())
    write("fuzz_prompt_sound", wave_files() | {"stereo_44100.wav": stereo_wav()})


if __name__ == "__main__":
    main()
