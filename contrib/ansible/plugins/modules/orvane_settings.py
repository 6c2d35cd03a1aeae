# Sets the settings of one display through orvane-cli.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
module: orvane_settings
short_description: Set the settings of an LED display
description:
  - Brings each given setting to its value with C(orvane-cli set ... --json)
    (and C(orvane-cli output) for the display output), on the host that runs
    the module. A setting that already has its value is not written, and is
    reported unchanged.
  - Check mode runs them with C(--check), which reads each setting and
    writes nothing.
options:
  brightness:
    description: Brightness level, 0 to 15.
    type: int
  angle:
    description: Viewing angle, 0 to 359.
    type: int
  autostart:
    description: Start playing when switched on.
    type: bool
  breathing:
    description: The breathing light.
    type: bool
  output:
    description: The display output (the picture) on or off.
    type: bool
  clock:
    description: The daily start and stop clock.
    type: dict
    suboptions:
      enabled:
        description: Whether the clock switches the display.
        type: bool
        required: true
      start:
        description: Start time, HH:MM or HH:MM:SS (with enabled).
        type: str
      stop:
        description: Stop time, HH:MM or HH:MM:SS (with enabled).
        type: str
extends_documentation_fragment:
  - orvane.display.common
attributes:
  check_mode:
    support: full
  diff_mode:
    support: full
"""

EXAMPLES = r"""
- orvane.display.orvane_settings:
    device: "{{ ansible_host }}"
    brightness: 12
    autostart: true
    clock: {enabled: true, start: "08:00", stop: "22:00"}
    password: "{{ vault_display_password }}"
  delegate_to: localhost
"""

RETURN = r"""
orvane:
  description: The objects orvane-cli printed, one per setting, in order.
  returned: always
  type: list
"""

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.orvane.display.plugins.module_utils import orvane_cli


def on_off(value):
    return "on" if value else "off"


def requests(params, module):
    """The orvane-cli command and arguments for each setting given."""
    out = []
    if params["brightness"] is not None:
        out.append(("set", ["brightness", str(params["brightness"])]))
    if params["angle"] is not None:
        out.append(("set", ["angle", str(params["angle"])]))
    if params["autostart"] is not None:
        out.append(("set", ["autostart", on_off(params["autostart"])]))
    if params["breathing"] is not None:
        out.append(("set", ["breathing", on_off(params["breathing"])]))
    clock = params["clock"]
    if clock is not None:
        if clock["enabled"]:
            if not clock.get("start") or not clock.get("stop"):
                module.fail_json(msg="clock: enabled needs start and stop")
            out.append(("set", ["clock", "on", clock["start"], clock["stop"]]))
        else:
            out.append(("set", ["clock", "off"]))
    if params["output"] is not None:
        out.append(("output", [on_off(params["output"])]))
    return out


def main():
    options = dict(orvane_cli.COMMON_OPTIONS)
    options.update(
        brightness=dict(type="int"),
        angle=dict(type="int"),
        autostart=dict(type="bool"),
        breathing=dict(type="bool"),
        output=dict(type="bool"),
        clock=dict(
            type="dict",
            options=dict(
                enabled=dict(type="bool", required=True),
                start=dict(type="str"),
                stop=dict(type="str"),
            ),
        ),
    )
    module = AnsibleModule(argument_spec=options, supports_check_mode=True)
    todo = requests(module.params, module)
    if not todo:
        module.fail_json(msg="no setting given")

    changed = False
    objects = []
    before = {}
    after = {}
    for command, args in todo:
        result = orvane_cli.run(module, command, args, check=module.check_mode)
        objects.append(result)
        diff = result.get("diff")
        if isinstance(diff, dict):
            before.update(diff.get("before") or {})
            after.update(diff.get("after") or {})
        changed = changed or bool(result.get("changed"))
        if not result.get("ok"):
            module.fail_json(msg=result.get("error") or "orvane-cli reported a failure",
                             changed=changed, orvane=objects)
    out = dict(changed=changed, orvane=objects)
    if module._diff:
        out["diff"] = dict(before=before, after=after)
    module.exit_json(**out)


if __name__ == "__main__":
    main()
