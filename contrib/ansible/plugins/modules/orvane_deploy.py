# Deploys a playlist to one display through orvane-cli.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
module: orvane_deploy
short_description: Deploy a playlist to an LED display
description:
  - Sends the files the display does not already hold (videos and pictures
    converted for its panel), saves the playlist, reads it back and makes it
    the playlist in use, by running C(orvane-cli deploy --json) on the host
    that runs the module (delegate to a gateway on the display's network).
  - A second run with the same files changes nothing and reports no change.
  - Check mode runs C(orvane-cli deploy --check), which reads the plan from
    the display and writes nothing to it.
options:
  playlist:
    description: Name of the playlist, with or without C(.txt).
    type: str
    required: true
  files:
    description:
      - Files for the playlist, in order, on the host running the module;
        C(path) or C(path:cycles), or a dict with C(path) and C(cycles).
    type: list
    elements: raw
    required: true
extends_documentation_fragment:
  - orvane.display.common
attributes:
  check_mode:
    support: full
  diff_mode:
    support: full
"""

EXAMPLES = r"""
- name: Lobby playlist
  orvane.display.orvane_deploy:
    device: "{{ ansible_host }}"
    model: "{{ orvane_model }}"
    playlist: lobby
    files:
      - /srv/media/promo.mp4:3
      - path: /srv/media/logo.png
        cycles: 1
    password: "{{ vault_display_password }}"
  delegate_to: localhost
"""

RETURN = r"""
orvane:
  description: The object orvane-cli printed for the display (its --json fields).
  returned: always
  type: dict
"""

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.orvane.display.plugins.module_utils import orvane_cli


def file_argument(item, module):
    if isinstance(item, dict):
        if "path" not in item:
            module.fail_json(msg="files: an entry without path: %r" % (item,))
        cycles = item.get("cycles")
        return "%s:%d" % (item["path"], int(cycles)) if cycles is not None else str(item["path"])
    return str(item)


def main():
    options = dict(orvane_cli.COMMON_OPTIONS)
    options.update(
        playlist=dict(type="str", required=True),
        files=dict(type="list", elements="raw", required=True),
    )
    module = AnsibleModule(argument_spec=options, supports_check_mode=True)
    args = [module.params["playlist"]] + [file_argument(f, module) for f in module.params["files"]]
    result = orvane_cli.run(module, "deploy", args, check=module.check_mode)
    module.exit_json(**orvane_cli.outcome(module, result))


if __name__ == "__main__":
    main()
