# A mail server for the ordering tests on 127.0.0.1: aiosmtpd with STARTTLS required (or none),
# an optional login, an optional pause before answering RCPT, and servers that fail on purpose:
# one that offers STARTTLS and refuses it (--refuse-starttls), one that drops the connection at
# DATA (--drop-data), and, without aiosmtpd, one that greets with 554 (--greet-554) and one
# that accepts the connection and never says a word (--silent). Prints "PORT <n>" once it
# answers on its port and runs until its standard input closes. Writes into the output folder:
#   commands.log   one line per command received: the verb, and "tls" when it came inside TLS
#   message-<n>.eml  each mail taken, as received
#   envelope-<n>.txt  its sender and recipients
import argparse, asyncio, os, socket, ssl, sys, threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

p = argparse.ArgumentParser()
p.add_argument('--out', required=True)
p.add_argument('--cert')
p.add_argument('--key')
p.add_argument('--login')
p.add_argument('--password')
p.add_argument('--rcpt-delay', type=float, default=0.0)
p.add_argument('--refuse-starttls', action='store_true')
p.add_argument('--drop-data', action='store_true')
p.add_argument('--greet-554', action='store_true')
p.add_argument('--silent', action='store_true')
a = p.parse_args()

log_lock = threading.Lock()


def log(line):
    with log_lock:
        with open(os.path.join(a.out, 'commands.log'), 'a') as f:
            f.write(line + '\n')


class Recording(SMTP):
    async def _record(self, verb):
        log(verb + (' tls' if self._tls_protocol is not None else ''))

    async def smtp_EHLO(self, arg):
        await self._record('EHLO')
        return await super().smtp_EHLO(arg)

    async def smtp_HELO(self, arg):
        await self._record('HELO')
        return await super().smtp_HELO(arg)

    async def smtp_STARTTLS(self, arg):
        await self._record('STARTTLS')
        if a.refuse_starttls:
            await self.push('454 4.7.0 TLS not available due to temporary reason')
            return
        return await super().smtp_STARTTLS(arg)

    async def smtp_AUTH(self, arg):
        await self._record('AUTH')
        return await super().smtp_AUTH(arg)

    async def smtp_MAIL(self, arg):
        await self._record('MAIL')
        return await super().smtp_MAIL(arg)

    async def smtp_RCPT(self, arg):
        await self._record('RCPT')
        if a.rcpt_delay > 0:
            await asyncio.sleep(a.rcpt_delay)
        return await super().smtp_RCPT(arg)

    async def smtp_DATA(self, arg):
        await self._record('DATA')
        if a.drop_data:
            self.transport.close()
            return
        return await super().smtp_DATA(arg)

    async def smtp_QUIT(self, arg):
        await self._record('QUIT')
        return await super().smtp_QUIT(arg)


class Handler:
    count = 0

    async def handle_DATA(self, server, session, envelope):
        Handler.count += 1
        n = Handler.count
        with open(os.path.join(a.out, 'message-%d.eml' % n), 'wb') as f:
            f.write(envelope.original_content or envelope.content)
        with open(os.path.join(a.out, 'envelope-%d.txt' % n), 'w') as f:
            f.write(envelope.mail_from + '\n' + '\n'.join(envelope.rcpt_tos) + '\n')
        return '250 Message accepted for delivery'


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = isinstance(auth_data, LoginPassword) and auth_data.login.decode() == a.login and \
        auth_data.password.decode() == a.password
    log('LOGIN ' + ('accepted' if ok else 'refused'))
    return AuthResult(success=ok, handled=False)


class RecordingController(Controller):
    """Listens on a socket bound here, on a port the system chooses: nothing else can take the
    port between choosing and listening, as another server started at the same moment could
    between a probe and a second bind."""

    def __init__(self, handler, **kwargs):
        self.listener = socket.socket()
        self.listener.bind(('127.0.0.1', 0))
        self.listener.listen(64)
        super().__init__(handler, hostname='127.0.0.1', port=self.listener.getsockname()[1], **kwargs)

    def _create_server(self):
        return self.loop.create_server(self._factory_invoker, sock=self.listener, ssl=self.ssl_context)

    def factory(self):
        return Recording(self.handler, **self.SMTP_kwargs)


def raw_server():
    # Servers that fail before any SMTP dialogue: a 554 greeting, or silence.
    listener = socket.socket()
    listener.bind(('127.0.0.1', 0))
    listener.listen(8)
    held = []

    def serve():
        while True:
            try:
                connection, _ = listener.accept()
            except OSError:
                return
            log('CONNECT')
            if a.greet_554:
                connection.sendall(b'554 5.3.2 No service here\r\n')
                connection.close()
            else:
                held.append(connection)

    threading.Thread(target=serve, daemon=True).start()
    print('PORT %d' % listener.getsockname()[1], flush=True)
    sys.stdin.read()
    listener.close()


if a.greet_554 or a.silent:
    raw_server()
    sys.exit(0)

kwargs = {}
if a.cert:
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(a.cert, a.key)
    kwargs.update(tls_context=context, require_starttls=True)
if a.login:
    kwargs.update(authenticator=authenticator, auth_require_tls=True)
else:
    kwargs.update(auth_require_tls=True)

# "PORT" is printed once the server answers, which is what the tests wait for; on a loaded
# machine that may take far longer than aiosmtpd's own five seconds.
controller = RecordingController(Handler(), ready_timeout=120, **kwargs)
controller.start()
print('PORT %d' % controller.port, flush=True)
sys.stdin.read()
controller.stop()
