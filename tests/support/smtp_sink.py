"""An SMTP server on 127.0.0.1 that requires STARTTLS and AUTH LOGIN and hands each message,
taken apart by Python's e-mail parser, to files: text.txt (the text part, decoded),
attachment.bin (the first attachment, decoded) and envelope.txt. Prints its port, then serves
until it is ended.

Usage: smtp_sink.py CERT KEY USER PASSWORD OUTPUT_FOLDER
"""
import asyncio
import email
import email.policy
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def write(folder, name, data):
    path = os.path.join(folder, name)
    with open(path + ".part", "wb") as file:
        file.write(data)
    os.replace(path + ".part", path)


class Handler:
    def __init__(self, folder):
        self.folder = folder

    async def handle_DATA(self, server, session, envelope):
        message = email.message_from_bytes(envelope.original_content,
                                           policy=email.policy.default)
        text = message.get_body(preferencelist=("plain",)).get_content()
        attachment = next(message.iter_attachments()).get_content()
        write(self.folder, "text.txt", text.encode("utf-8"))
        write(self.folder, "attachment.bin", attachment)
        envelope_text = envelope.mail_from + "\n" + "\n".join(envelope.rcpt_tos) + "\n"
        write(self.folder, "envelope.txt", envelope_text.encode("utf-8"))
        return "250 2.0.0 Message accepted"


def main():
    cert, key, user, password, folder = sys.argv[1:6]
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)

    def authenticate(server, session, envelope, mechanism, auth_data):
        accepted = (mechanism == "LOGIN" and isinstance(auth_data, LoginPassword)
                    and auth_data.login == user.encode()
                    and auth_data.password == password.encode())
        return AuthResult(success=accepted)

    async def serve():
        loop = asyncio.get_running_loop()
        server = await loop.create_server(
            lambda: SMTP(Handler(folder), hostname="sink.test", tls_context=context,
                         require_starttls=True, auth_required=True, auth_require_tls=True,
                         authenticator=authenticate),
            "127.0.0.1", 0)
        print(server.sockets[0].getsockname()[1], flush=True)
        await asyncio.Event().wait()

    asyncio.run(serve())


if __name__ == "__main__":
    main()
