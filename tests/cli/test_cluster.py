#!/usr/bin/env python3
"""README's several-machines recipe, run as written over ssh to two "hosts" on
127.0.0.1 (each an sshd of the test's own, on a loopback port, with throw-away
keys): the output equals one local run byte for byte, and a host without
tarnela-calc makes the run fail instead of succeed short.

Run: test_cluster.py --calc PATH/tarnela-calc --readme PATH/README.md [unittest arguments]
"""
import os
import pwd
import random
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_cli  # noqa: E402
from test_cli import OPERANDS, environment, random_rows  # noqa: E402

README = None
SSHD = "/usr/sbin/sshd"


def recipe():
    """The README's code block that runs on several machines."""
    with open(README, encoding="utf-8") as f:
        blocks = re.findall(r"```sh\n(.*?)```", f.read(), re.S)
    found = [b for b in blocks if "-S :,host1,host2" in b]
    assert len(found) == 1, "README has one several-machines recipe"
    return found[0]


def free_ports(count):
    """count different loopback ports that nothing listens on."""
    sockets = [socket.socket() for _ in range(count)]
    for s in sockets:
        s.bind(("127.0.0.1", 0))
    ports = [s.getsockname()[1] for s in sockets]
    for s in sockets:
        s.close()
    return ports


class SeveralMachines(unittest.TestCase):
    bare_has_calc = False

    @classmethod
    def setUpClass(cls):
        missing = [tool for tool in (SSHD, "ssh", "ssh-keygen", "parallel", "perl")
                   if not shutil.which(tool)]
        if missing:
            raise unittest.SkipTest("missing " + ", ".join(missing)
                                    + " (scripts/install-test-deps.sh installs them)")
        cls.dir = tempfile.TemporaryDirectory()
        d = cls.dir.name
        cls.sshds = []
        try:
            cls.start_hosts(d)
        except Exception:
            cls.tearDownClass()
            raise

    @classmethod
    def start_hosts(cls, d):
        for key in ("host_key", "user_key"):
            subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f",
                            os.path.join(d, key)], check=True)
        shutil.copy(os.path.join(d, "user_key.pub"), os.path.join(d, "authorized_keys"))
        # sshd wants its privilege separation directory, as at boot.
        if os.geteuid() == 0:
            os.makedirs("/run/sshd", mode=0o755, exist_ok=True)
        calc_dir = os.path.dirname(os.path.abspath(test_cli.CALC))
        cls.ports, cls.logs = {}, {}
        ports = free_ports(3)
        # "Installed" on a host: its PATH holds tarnela-calc, here a wrapper
        # that notes each piece it runs.
        for host in ("host1", "host2", "bare"):
            bin_dir = os.path.join(d, host + "-bin")
            os.mkdir(bin_dir)
            path = bin_dir + ":/usr/bin:/bin"
            if host != "bare":
                cls.logs[host] = os.path.join(d, host + ".log")
                wrapper = os.path.join(bin_dir, "tarnela-calc")
                with open(wrapper, "w") as f:
                    f.write(f'#!/bin/sh\necho "$$" >> "{cls.logs[host]}"\n'
                            f'exec "{os.path.abspath(test_cli.CALC)}" "$@"\n')
                os.chmod(wrapper, 0o755)
            elif shutil.which("tarnela-calc", path=path):
                cls.bare_has_calc = True
            # A home of its own: the login shell reads no dotfiles of the
            # machine's user (whose start-up may write to stderr, or race
            # between the parallel logins).
            home = os.path.join(d, host + "-home")
            os.mkdir(home)
            port = cls.ports[host] = ports.pop()
            config = os.path.join(d, host + ".sshd_config")
            with open(config, "w") as f:
                f.write(f"ListenAddress 127.0.0.1\nPort {port}\n"
                        f"HostKey {d}/host_key\nAuthorizedKeysFile {d}/authorized_keys\n"
                        "PasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                        "UsePAM no\nStrictModes no\nPermitRootLogin prohibit-password\n"
                        f"PidFile {d}/{host}.pid\nSetEnv PATH={path} HOME={home}\n")
            log = open(os.path.join(d, host + ".sshd.log"), "wb")
            cls.sshds.append(subprocess.Popen([SSHD, "-D", "-e", "-f", config],
                                              stdout=log, stderr=subprocess.STDOUT))
            log.close()
        cls.local_path = calc_dir + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin")
        cls.home = os.path.join(d, "home")
        os.makedirs(os.path.join(cls.home, ".parallel"))
        open(os.path.join(cls.home, ".parallel", "will-cite"), "w").close()
        for host in cls.ports:
            deadline = time.monotonic() + 20
            while True:
                r = subprocess.run(["ssh", "-F", cls.ssh_config({"host1": host}), "host1", "true"],
                                   capture_output=True)
                if r.returncode == 0:
                    break
                if time.monotonic() > deadline:
                    with open(os.path.join(d, host + ".sshd.log"), "rb") as f:
                        raise unittest.SkipTest("cannot start an sshd on 127.0.0.1: "
                                                + (r.stderr + f.read()).decode(errors="replace"))
                time.sleep(0.2)

    @classmethod
    def ssh_config(cls, hosts):
        """An ssh configuration naming each host of hosts after the sshd given."""
        d = cls.dir.name
        path = os.path.join(d, "ssh_config_" + "_".join(f"{k}-{v}" for k, v in hosts.items()))
        with open(path, "w") as f:
            for name, host in hosts.items():
                f.write(f"Host {name}\n  HostName 127.0.0.1\n  Port {cls.ports[host]}\n"
                        f"  User {pwd.getpwuid(os.geteuid()).pw_name}\n"
                        f"  IdentityFile {d}/user_key\n  IdentitiesOnly yes\n"
                        "  UserKnownHostsFile /dev/null\n  StrictHostKeyChecking no\n"
                        "  LogLevel ERROR\n  BatchMode yes\n")
        return path

    @classmethod
    def tearDownClass(cls):
        for p in cls.sshds:
            p.terminate()
            p.wait(timeout=30)
        cls.dir.cleanup()

    def run_recipe(self, hosts):
        """The recipe in a fresh folder with table.tsv: (status, stderr, folder)."""
        work = tempfile.mkdtemp(dir=self.dir.name)
        shutil.copy(self.table, os.path.join(work, "table.tsv"))
        for log in self.logs.values():
            if os.path.exists(log):
                os.unlink(log)
        env = environment(PATH=self.local_path, HOME=self.home,
                          PARALLEL_SSH="ssh -F " + self.ssh_config(hosts))
        r = subprocess.run(["bash", "-c", recipe()], cwd=work, env=env, capture_output=True,
                           timeout=600)
        return r.returncode, r.stderr, work

    @classmethod
    def make_table(cls):
        if hasattr(cls, "table"):
            return
        # Three of the recipe's 16 MiB blocks, the last one short: parallel hands the
        # first block of each round to each host in turn, so every host gets a piece.
        rnd = random.Random(11)
        names = OPERANDS["2-2"]
        rows = ["\t".join(row[n] for n in names) + "\n"
                for row in random_rows("2-2", 3000, rnd, ",")]
        body = "".join(rows)
        copies = 40 * 2**20 // len(body) + 1
        cls.table = os.path.join(cls.dir.name, "table.tsv")
        with open(cls.table, "w") as f:
            f.write("\t".join(names) + "\n")
            for _ in range(copies):
                f.write(body)
        cls.rows = copies * len(rows)

    def test_the_recipe_equals_one_local_run(self):
        self.make_table()
        status, err, work = self.run_recipe({"host1": "host1", "host2": "host2"})
        self.assertEqual((status, err), (0, b""))
        with open(self.table, "rb", buffering=0) as f:   # the rest of it is the program's stdin
            header = f.readline().decode().rstrip("\n")
            one = subprocess.run([test_cli.CALC, "--decimal-separator=,", "2-2", "--tsv",
                                  "--columns=" + header.replace("\t", ",")],
                                 stdin=f, capture_output=True, env=environment())
        self.assertEqual((one.returncode, one.stdout.count(b"\n")), (0, self.rows))
        with open(os.path.join(work, "results.tsv"), "rb") as f:
            spread = f.read()
        self.assertTrue(spread == one.stdout, "the machines' output differs from one run")
        for host, log in self.logs.items():
            self.assertTrue(os.path.exists(log), f"{host} ran no piece")

    def test_a_host_without_the_program_fails_the_run(self):
        if self.bare_has_calc:
            self.skipTest("tarnela-calc is installed in /usr/bin or /bin of this machine")
        self.make_table()
        status, err, work = self.run_recipe({"host1": "host1", "host2": "bare"})
        self.assertNotEqual(status, 0, "the run succeeded without host2's pieces")
        self.assertFalse(os.path.exists(os.path.join(work, "results.tsv")))
        self.assertIn(b"tarnela-calc", err)     # the shell of host2 names what it lacks


if __name__ == "__main__":
    args = sys.argv[1:]
    while len(args) >= 2 and args[0] in ("--calc", "--readme"):
        if args[0] == "--calc":
            test_cli.CALC = os.path.abspath(args[1]) if os.sep in args[1] else args[1]
        else:
            README = args[1]
        args = args[2:]
    test_cli.CALC = test_cli.CALC or os.environ.get("TARNELA_CALC", "tarnela-calc")
    README = README or os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../README.md")
    unittest.main(argv=[sys.argv[0], *args], verbosity=2)
