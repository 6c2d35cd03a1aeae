# The options every module of the collection takes: which display, and how
# orvane-cli reaches it.

from __future__ import absolute_import, division, print_function

__metaclass__ = type


class ModuleDocFragment(object):
    DOCUMENTATION = r"""
options:
  device:
    description: Address (or host name) of the display.
    type: str
    required: true
  model:
    description: The display's model (panel size); else the fleet inventory's.
    type: str
  mode:
    description: C(net) (shared network, password) or C(normal) (the display's hotspot).
    type: str
    choices: [net, normal]
    default: net
  password:
    description: The display's password in net mode; passed in the environment, never logged.
    type: str
  cli:
    description: The orvane-cli program to run.
    type: path
    default: orvane-cli
"""
