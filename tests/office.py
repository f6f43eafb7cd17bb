"""A headless LibreOffice driven over UNO, as the tests that make real
spreadsheet and document files start it: its own profile, a pipe of its own,
the given locale. Run with Debian's /usr/bin/python3 (python3-uno)."""
import os
import subprocess
import sys
import time


class Office:
    def __init__(self, soffice, locale, profile, pipe, wait=180):
        import uno
        from com.sun.star.connection import NoConnectException
        self.uno = uno
        env = dict(os.environ, LC_ALL=locale, LANG=locale, LANGUAGE="")
        self.process = subprocess.Popen(
            [soffice, "--headless", "--invisible", "--nologo", "--norestore", "--nodefault",
             f"-env:UserInstallation=file://{profile}",
             f"--accept=pipe,name={pipe};urp;StarOffice.ComponentContext"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        deadline = time.monotonic() + wait
        while True:
            try:
                self.context = resolver.resolve(f"uno:pipe,name={pipe};urp;StarOffice.ComponentContext")
                break
            except NoConnectException:
                if time.monotonic() > deadline or self.process.poll() is not None:
                    self.close()
                    sys.exit(f"LibreOffice in {locale} did not answer")
                time.sleep(0.2)
        self.desktop = self.context.ServiceManager.createInstanceWithContext(
            "com.sun.star.frame.Desktop", self.context)

    def props(self, **values):
        from com.sun.star.beans import PropertyValue
        return tuple(PropertyValue(k, 0, v, 0) for k, v in values.items())

    def close(self):
        try:
            self.desktop.terminate()
        except Exception:
            pass
        try:
            self.process.wait(30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
