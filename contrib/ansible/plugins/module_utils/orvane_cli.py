# Runs orvane-cli for the modules and reads its --json answer. The modules
# stay thin: the plan, the check, the change and its verification all live
# in orvane-cli; here its fields are only mapped to Ansible's.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json
import os

SCHEMA = 1

COMMON_OPTIONS = dict(
    device=dict(type="str", required=True),
    model=dict(type="str"),
    mode=dict(type="str", choices=["net", "normal"], default="net"),
    password=dict(type="str", no_log=True),
    cli=dict(type="path", default="orvane-cli"),
)


def find_cli(module):
    """The orvane-cli to run, or a failure that says it is missing."""
    cli = module.params["cli"]
    path = cli if os.path.sep in cli else module.get_bin_path(cli)
    if not path or not os.access(path, os.X_OK):
        module.fail_json(
            msg="orvane-cli not found (looked for %r on the PATH of the host running the "
            "module): install the orvane package there, or give its path as cli" % cli
        )
    return path


def run(module, command, args, check=False):
    """Runs `orvane-cli COMMAND ARGS` for the module's device and returns its
    result object. The password goes in the environment, never on the
    command line, where other users of the host could read it."""
    cli = find_cli(module)
    argv = [cli, command] + list(args) + ["--device", module.params["device"], "--json"]
    if module.params.get("model"):
        argv += ["--model", module.params["model"]]
    if module.params.get("mode"):
        argv += ["--mode", module.params["mode"]]
    if check:
        argv.append("--check")
    env = {}
    if module.params.get("password"):
        env["ORVANE_PASSWORD"] = module.params["password"]
    rc, out, err = module.run_command(argv, environ_update=env, data="", binary_data=True)
    result = None
    for line in out.splitlines():
        line = line.strip()
        if not line.startswith("{"):
            continue
        try:
            obj = json.loads(line)
        except ValueError:
            continue
        if isinstance(obj, dict) and obj.get("device") in (module.params["device"], None):
            result = obj
    if result is None:
        if rc == 2:
            module.fail_json(msg="orvane-cli refused the request: %s" % err.strip(), rc=rc,
                             cmd=" ".join(argv[:2]))
        module.fail_json(
            msg="orvane-cli printed no result for %s (exit status %d): %s"
            % (module.params["device"], rc, err.strip()),
            rc=rc,
        )
    if result.get("schema") != SCHEMA:
        module.fail_json(
            msg="orvane-cli at %s is too old for this collection: its --json output has no "
            '"schema": %d (found %r); install Orvane 1.1 or later' % (cli, SCHEMA, result.get("schema")),
        )
    return result


def outcome(module, result, diff_wanted=True):
    """Ansible's result from the CLI's object: changed as the CLI says, the
    diff when one was asked for, a failure with the CLI's reason."""
    out = dict(changed=bool(result.get("changed")), orvane=result)
    if diff_wanted and module._diff and isinstance(result.get("diff"), dict):
        out["diff"] = dict(
            before=result["diff"].get("before", {}), after=result["diff"].get("after", {})
        )
    if not result.get("ok"):
        module.fail_json(msg=result.get("error") or "orvane-cli reported a failure", **out)
    return out
