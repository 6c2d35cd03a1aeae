# Reads the status of one display through orvane-cli.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
module: orvane_status
short_description: Read the status of an LED display
description:
  - Runs C(orvane-cli status --json) on the host that runs the module and
    returns what the display reports (versions, settings, the playlist in
    use, the player). Changes nothing; runs in check mode as well.
extends_documentation_fragment:
  - orvane.display.common
attributes:
  check_mode:
    support: full
  diff_mode:
    support: none
"""

EXAMPLES = r"""
- orvane.display.orvane_status:
    device: "{{ ansible_host }}"
    password: "{{ vault_display_password }}"
  delegate_to: localhost
  register: display
"""

RETURN = r"""
orvane:
  description: The object orvane-cli printed for the display.
  returned: always
  type: dict
"""

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.orvane.display.plugins.module_utils import orvane_cli


def main():
    module = AnsibleModule(argument_spec=dict(orvane_cli.COMMON_OPTIONS), supports_check_mode=True)
    result = orvane_cli.run(module, "status", [])
    out = orvane_cli.outcome(module, result, diff_wanted=False)
    # Reading changes nothing, whatever the object says.
    out["changed"] = False
    module.exit_json(**out)


if __name__ == "__main__":
    main()
