"""A loopback SMTP server for the mail tests.

Saves each message it accepts under OUT/<n>/: message.eml (as received), meta.json (envelope,
headers, whether the session was encrypted) and attachments/<filename> (decoded). Every AUTH
command is logged to OUT/auth.log before it is handled. Prints "PORT <n>" once it listens.

usage: smtp_sink.py OUT [--tls CERT KEY] [--auth USER PASSWORD]
"""

import argparse
import email
import email.policy
import json
import os
import signal
import socket
import ssl
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def login_of(session):
    data = getattr(session, "auth_data", None)
    if not session.authenticated or not isinstance(data, LoginPassword):
        return None
    return data.login.decode()


class Sink:
    def __init__(self, out):
        self.out = out
        self.count = 0
        self.lock = threading.Lock()

    async def handle_DATA(self, server, session, envelope):
        with self.lock:
            self.count += 1
            folder = os.path.join(self.out, str(self.count))
        os.makedirs(os.path.join(folder, "attachments"))
        raw = envelope.original_content or envelope.content
        with open(os.path.join(folder, "message.eml"), "wb") as f:
            f.write(raw)
        msg = email.message_from_bytes(raw, policy=email.policy.default)
        for part in msg.iter_attachments():
            name = os.path.basename(part.get_filename() or "unnamed")
            with open(os.path.join(folder, "attachments", name), "wb") as f:
                f.write(part.get_payload(decode=True))
        body = msg.get_body(preferencelist=("plain",))
        meta = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "tls": session.ssl is not None,
            "login": login_of(session),
            "from": str(msg["From"]),
            "reply_to": str(msg["Reply-To"]),
            "to": str(msg["To"]),
            "subject": str(msg["Subject"]),
            "date": str(msg["Date"]),
            "content_type": msg.get_content_type(),
            "body": body.get_content() if body is not None else None,
        }
        # meta.json last: its presence means the message is complete.
        tmp = os.path.join(folder, "meta.tmp")
        with open(tmp, "w") as f:
            json.dump(meta, f)
        os.rename(tmp, os.path.join(folder, "meta.json"))
        return "250 Message accepted for delivery"


def make_server_class(auth_log):
    class RecordingSMTP(SMTP):
        async def smtp_AUTH(self, arg):
            with open(auth_log, "a") as f:
                f.write("AUTH %s tls=%s\n" % ((arg or "").split(" ")[0], self.session.ssl is not None))
            return await super().smtp_AUTH(arg)

    return RecordingSMTP


class SinkController(Controller):
    def __init__(self, handler, server_class, **kwargs):
        self.server_class = server_class
        super().__init__(handler, **kwargs)

    def factory(self):
        return self.server_class(self.handler, **self.SMTP_kwargs)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    parser.add_argument("--auth", nargs=2, metavar=("USER", "PASSWORD"))
    args = parser.parse_args()

    smtp_kwargs = {}
    if args.tls:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.tls[0], args.tls[1])
        smtp_kwargs["tls_context"] = context
    if args.auth:
        user, password = args.auth[0].encode(), args.auth[1].encode()

        def authenticator(server, session, envelope, mechanism, auth_data):
            ok = isinstance(auth_data, LoginPassword) and auth_data.login == user and \
                auth_data.password == password
            return AuthResult(success=ok, handled=False, auth_data=auth_data)

        smtp_kwargs["authenticator"] = authenticator
        # Offer AUTH even without encryption, so that a client that would send a password in
        # clear text can be caught doing it.
        smtp_kwargs["auth_require_tls"] = False

    port = free_port()
    server_class = make_server_class(os.path.join(args.out, "auth.log"))
    controller = SinkController(Sink(args.out), server_class, hostname="127.0.0.1", port=port,
                                **smtp_kwargs)
    controller.start()
    print("PORT %d" % port, flush=True)

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    stop.wait()
    controller.stop()


if __name__ == "__main__":
    main()
