# The displays of Orvane's fleet inventory as Ansible hosts and groups.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
name: fleet
short_description: Orvane's fleet inventory of LED displays
description:
  - Reads the displays Orvane knows (C(orvane-cli inventory add), C(search
    --add), the Displays page) from C(orvane-cli inventory export --json), or
    straight from the fleet database.
  - Each display becomes a host named after its address, with C(ansible_host),
    C(orvane_model), C(orvane_mode), C(orvane_name) and C(orvane_tags).
  - Groups come from the tags and the model, C(KEY_VALUE) and C(model_MODEL)
    (as C(site_lobby), C(model_63K)); every display is also in C(orvane).
  - The file must be named C(*.orvane.yml) or C(*.orvane.yaml).
options:
  plugin:
    description: This plugin.
    required: true
    choices: [orvane.display.fleet]
  source:
    description: C(cli) runs orvane-cli; C(database) reads the database file itself.
    type: str
    choices: [cli, database]
    default: cli
  cli:
    description:
      - The orvane-cli program (source cli), a name looked up on the PATH or
        a path (a plain string, so that a bare name is not made relative to
        the current directory).
    type: str
    default: orvane-cli
  database:
    description:
      - The fleet database (source database); by default
        C(${XDG_DATA_HOME:-~/.local/share}/orvane/fleet.sqlite).
    type: path
"""

EXAMPLES = r"""
# displays.orvane.yml
plugin: orvane.display.fleet
"""

import json
import os
import re
import sqlite3
import subprocess

from ansible.errors import AnsibleParserError
from ansible.module_utils.common.process import get_bin_path
from ansible.plugins.inventory import BaseInventoryPlugin


def group_name(text):
    """A group name Ansible accepts: letters, digits and underscores."""
    return re.sub(r"[^A-Za-z0-9_]", "_", text)


def tags_of(value):
    """Tags as a dict, from a dict or a list of "key=value" words."""
    if isinstance(value, dict):
        return {str(k): str(v) for k, v in value.items()}
    tags = {}
    for word in value or []:
        key, sep, val = str(word).partition("=")
        if sep:
            tags[key] = val
    return tags


class InventoryModule(BaseInventoryPlugin):
    NAME = "orvane.display.fleet"

    def verify_file(self, path):
        return super(InventoryModule, self).verify_file(path) and path.endswith(
            (".orvane.yml", ".orvane.yaml")
        )

    def parse(self, inventory, loader, path, cache=True):
        super(InventoryModule, self).parse(inventory, loader, path, cache)
        self._read_config_data(path)
        if self.get_option("source") == "database":
            devices = self._from_database()
        else:
            devices = self._from_cli()
        self.inventory.add_group("orvane")
        for device in devices:
            self._add(device)

    def _add(self, device):
        address = device.get("address") or device.get("device")
        if not address:
            return
        host = self.inventory.add_host(address, group="orvane")
        tags = tags_of(device.get("tags"))
        model = device.get("model") or ""
        self.inventory.set_variable(host, "ansible_host", address)
        self.inventory.set_variable(host, "orvane_model", model)
        self.inventory.set_variable(host, "orvane_mode", device.get("mode") or "net")
        self.inventory.set_variable(host, "orvane_name", device.get("name") or "")
        self.inventory.set_variable(host, "orvane_tags", tags)
        groups = ["%s_%s" % (key, value) for key, value in sorted(tags.items())]
        if model:
            groups.append("model_%s" % model)
        for name in groups:
            group = self.inventory.add_group(group_name(name))
            self.inventory.add_child(group, host)

    def _from_cli(self):
        cli = self.get_option("cli")
        try:
            path = cli if os.path.sep in cli else get_bin_path(cli)
        except ValueError:
            path = None
        if not path or not os.access(path, os.X_OK):
            raise AnsibleParserError(
                "orvane-cli not found (looked for %r on the PATH): install the orvane "
                "package, or give its path as cli" % cli
            )
        run = subprocess.run(
            [path, "inventory", "export", "--json"],
            stdin=subprocess.DEVNULL,
            capture_output=True,
            check=False,
        )
        if run.returncode != 0:
            raise AnsibleParserError(
                "orvane-cli inventory export failed (exit status %d): %s; an orvane-cli "
                "without a fleet inventory is too old for this collection"
                % (run.returncode, run.stderr.decode("utf-8", "replace").strip())
            )
        text = run.stdout.decode("utf-8", "replace").strip()
        try:
            data = json.loads(text) if text.startswith("[") else [
                json.loads(line) for line in text.splitlines() if line.strip()
            ]
        except ValueError as error:
            raise AnsibleParserError("orvane-cli inventory export --json: not JSON: %s" % error)
        if isinstance(data, dict):
            data = data.get("devices", [])
        return [d for d in data if isinstance(d, dict)]

    def _from_database(self):
        path = self.get_option("database")
        if not path:
            base = os.environ.get("XDG_DATA_HOME") or os.path.expanduser("~/.local/share")
            path = os.path.join(base, "orvane", "fleet.sqlite")
        if not os.path.exists(path):
            raise AnsibleParserError("no fleet database at %s" % path)
        # Read-only: the window and orvane-cli own the file.
        try:
            db = sqlite3.connect("file:%s?mode=ro" % path, uri=True, timeout=5)
            try:
                devices = {
                    row[0]: {"address": row[0], "mode": row[1], "model": row[2], "name": row[3],
                             "tags": {}}
                    for row in db.execute("SELECT address, mode, model, name FROM devices")
                }
                for address, key, value in db.execute(
                    "SELECT address, key, value FROM device_tags"
                ):
                    if address in devices:
                        devices[address]["tags"][key] = value
            finally:
                db.close()
        except sqlite3.Error as error:
            raise AnsibleParserError("fleet database %s: %s" % (path, error))
        return list(devices.values())
