#!/usr/bin/python3
"""The enterprise platform's web services on loopback, for the online-service tests.

Serves, on a free 127.0.0.1 port, the three SOAP 1.1 services the program calls, each with its WSDL:
  /webservice/authorization.asmx          service "Authorization", port "AuthorizationSoap"
  /Webservice/EnterpriseInfoService.asmx  service "EnterpriseInfoService", port "EnterpriseInfoServiceSoap"
  /JxWebService/services/dataExchange     service "dataExchange", port "dataExchangeHttpPort"
and prints "PORT <n>" on its first line once it listens. With --tls CERT KEY it speaks HTTPS. Every operation it runs is appended to the
file given with --record (one name a line, with the user name or identity number), and so is each
fetch of a WSDL ("WSDL <path>").

The user name chooses how the server answers:
  tester     an enterprise with aptitudes and managers (password "Pa55-口令")
  empty      an empty Content        refused   Status 0 with a Message
  longnames  names longer than any field
  fault      a SOAP fault            slow      the answer after 5 seconds
  nonxml     an HTML page            huge      an answer of 5 MiB
  http503    HTTP 503 without SOAP   badresult a result that is no XML document
  missing    a result without Status doctype   a result with an internal DTD and entities
"""
import argparse
import io
import socketserver
import ssl
import sys
import threading
import time
from wsgiref.simple_server import WSGIRequestHandler, WSGIServer, make_server
from xml.sax.saxutils import escape

from spyne import Application, Fault, Integer, ServiceBase, Unicode, rpc
from spyne.protocol.soap import Soap11
from spyne.server.wsgi import WsgiApplication

ASPNET_NS = "http://tempuri.org/"
EXCHANGE_NS = "http://webservice.jxzb.ruvo-soft.cn"
PASSWORD = "Pa55-口令"
TOKEN = "3f9a1c07d2b84e65a0c9e1f4b7d26a58"
BUSY_ID = "360102198001011234"

record_path = None
tls = False
record_lock = threading.Lock()


def record(line):
    if record_path:
        with record_lock, open(record_path, "a", encoding="utf-8") as f:
            f.write(line + "\n")


def answer(status, message, content=None):
    body = "<Status>%s</Status><Message>%s</Message>" % (escape(status), escape(message))
    if content is not None:
        body += "<Content>%s</Content>" % content
    return '<?xml version="1.0" encoding="utf-8"?><Result>%s</Result>' % body


def special(username):
    """The answers of the user names that stand for a broken server; None for an ordinary one."""
    if username == "fault":
        raise Fault(faultcode="Server", faultstring="服务器内部错误：企业库不可用")
    if username == "slow":
        time.sleep(5)
    if username == "badresult":
        return "这不是XML文档"
    if username == "missing":
        return '<?xml version="1.0" encoding="utf-8"?><Result><Message>没有状态</Message></Result>'
    if username == "doctype":
        return ('<?xml version="1.0"?><!DOCTYPE r [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;">]>'
                '<Result><Status>1</Status><Message>&b;</Message></Result>')
    if username == "refused":
        return answer("0", "该用户没有开通企业库服务！")
    return None


APTITUDES = ["水利水电工程施工总承包壹级", "河湖整治工程专业承包贰级", "水工金属结构制作与安装工程专业承包叁级"]
MANAGERS = [
    ("张建国", BUSY_ID, ["水利水电工程一级建造师", "注册安全工程师"]),
    ("李明", "360102198505054321", ["水利水电工程二级建造师"]),
    ("王芳", None, []),
]


def aptitude_content(names):
    return "".join("<Aptitude><AptitudeName>%s</AptitudeName></Aptitude>" % escape(n) for n in names)


class Authorization(ServiceBase):
    __port_types__ = ["AuthorizationSoap"]

    @rpc(Unicode, Unicode, _returns=Unicode, _port_type="AuthorizationSoap")
    def Login(ctx, username, pwd):
        record("Login " + (username or ""))
        s = special(username)
        if s is not None:
            return s
        if pwd != PASSWORD:
            return answer("0", "用户名或密码错误！")
        return answer("1", "登陆成功")


class EnterpriseInfoService(ServiceBase):
    __port_types__ = ["EnterpriseInfoServiceSoap"]

    @rpc(Unicode, _returns=Unicode, _port_type="EnterpriseInfoServiceSoap")
    def GetEnterAptitudeList(ctx, username):
        record("GetEnterAptitudeList " + (username or ""))
        s = special(username)
        if s is not None:
            return s
        if username == "empty":
            return answer("1", "", "")
        if username == "longnames":
            return answer("1", "", aptitude_content(["资质" * 150, "短名"]))
        return answer("1", "", aptitude_content(APTITUDES))

    @rpc(Unicode, Integer, _returns=Unicode, _port_type="EnterpriseInfoServiceSoap")
    def GetProjectManagerListByUsername(ctx, username, position):
        record("GetProjectManagerListByUsername %s %s" % (username or "", position))
        s = special(username)
        if s is not None:
            return s
        if username == "empty":
            return answer("1", "", "")
        managers = MANAGERS
        if username == "longnames":
            managers = [("经理" * 200, "1" * 300, ["证书" * 200])]
        content = ""
        for name, idno, aptitudes in managers:
            content += "<Manager><ProManagerName>%s</ProManagerName>" % escape(name)
            if idno is not None:
                content += "<IDNo>%s</IDNo>" % idno
            content += "<ManagerAptitudes>%s</ManagerAptitudes></Manager>" % aptitude_content(aptitudes)
        return answer("1", "", content)


class dataExchange(ServiceBase):
    __port_types__ = ["dataExchangeHttpPort"]

    @rpc(Unicode, Unicode, _returns=Unicode, _out_variable_name="out", _port_type="dataExchangeHttpPort")
    def getPersonSignInfo(ctx, in0, in1):
        record("getPersonSignInfo " + (in1 or ""))
        if in0 != TOKEN:
            raise Fault(faultcode="Client", faultstring="无效的访问令牌")
        projects = "<Project><ProjectName>青山水库除险加固工程</ProjectName></Project>" if in1 == BUSY_ID else ""
        return ('<?xml version="1.0" encoding="UTF-8"?><Root><Manager><Units>'
                "<Unit><Projects/></Unit><Unit><Projects>%s</Projects></Unit>"
                "</Units></Manager></Root>" % projects)


def application(service, name, tns):
    app = Application([service], tns=tns, name=name, in_protocol=Soap11(validator=None), out_protocol=Soap11())
    return WsgiApplication(app)


ROUTES = {
    "/webservice/authorization.asmx": application(Authorization, "Authorization", ASPNET_NS),
    "/Webservice/EnterpriseInfoService.asmx": application(EnterpriseInfoService, "EnterpriseInfoService", ASPNET_NS),
    "/JxWebService/services/dataExchange": application(dataExchange, "dataExchange", EXCHANGE_NS),
}


def dispatch(environ, start_response):
    if tls:
        # The WSDL names the endpoint by the scheme of its request.
        environ["wsgi.url_scheme"] = "https"
        environ["HTTPS"] = "on"
    app = ROUTES.get(environ.get("PATH_INFO", ""))
    if app is None:
        start_response("404 Not Found", [("Content-Type", "text/plain")])
        return [b"not found"]
    if environ.get("QUERY_STRING", "").lower() == "wsdl":
        record("WSDL " + environ["PATH_INFO"])
    body = b""
    if environ.get("REQUEST_METHOD") == "POST":
        body = environ["wsgi.input"].read(int(environ.get("CONTENT_LENGTH") or 0))
        environ["wsgi.input"] = io.BytesIO(body)
    # Broken transports, chosen by the user name in the request.
    if b">nonxml<" in body:
        start_response("200 OK", [("Content-Type", "text/html")])
        return ["<html><body>网关错误 <b>502</html".encode("utf-8")]
    if b">http503<" in body:
        start_response("503 Service Unavailable", [("Content-Type", "text/plain")])
        return [b"Service Unavailable"]
    if b">huge<" in body:
        start_response("200 OK", [("Content-Type", "text/xml; charset=utf-8")])
        return [b"<?xml version='1.0'?><soap11env:Envelope>" + b"<x>" + b"a" * (5 << 20) + b"</x>"]
    return app(environ, start_response)


class Server(socketserver.ThreadingMixIn, WSGIServer):
    daemon_threads = True


class QuietHandler(WSGIRequestHandler):
    def log_message(self, *args):
        pass


def main():
    global record_path, tls
    p = argparse.ArgumentParser()
    p.add_argument("--record")
    p.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    args = p.parse_args()
    record_path = args.record
    httpd = make_server("127.0.0.1", 0, dispatch, server_class=Server, handler_class=QuietHandler)
    if args.tls:
        tls = True
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.tls[0], args.tls[1])
        httpd.socket = context.wrap_socket(httpd.socket, server_side=True)
    print("PORT %d" % httpd.server_port, flush=True)
    # Ends with its parent: a closed standard input stops the server.
    threading.Thread(target=lambda: (sys.stdin.read(), httpd.shutdown()), daemon=True).start()
    httpd.serve_forever()


if __name__ == "__main__":
    main()
