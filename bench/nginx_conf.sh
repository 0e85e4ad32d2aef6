# shellcheck shell=bash
# The nginx that the benchmarks measure the launcher against, configured as
# close to the launcher's way of serving as nginx allows. Sourced by them.

# Writes $1/nginx.conf: serve $2 on 127.0.0.1:$3 with $4 worker processes.
write_nginx_conf() {
    mkdir -p "$1"
    cat > "$1/nginx.conf" <<EOF
worker_processes $4;
pid $1/nginx.pid;
error_log $1/error.log;
events { worker_connections 4096; }
http {
    include /etc/nginx/mime.types;
    default_type application/octet-stream;
    sendfile on;
    open_file_cache off;
    access_log off;
    etag off;
    # The launcher never ends a keep-alive connection after a number of requests.
    keepalive_requests 1000000;
    keepalive_timeout 75s;
    # The launcher ends every connection it closes after a reply gently: it shuts
    # its sending side and reads what still comes until the client closes too.
    lingering_close always;
    client_body_temp_path $1/body;
    proxy_temp_path $1/proxy;
    fastcgi_temp_path $1/fastcgi;
    uwsgi_temp_path $1/uwsgi;
    scgi_temp_path $1/scgi;
    server {
        listen 127.0.0.1:$3;
        root $2;
        add_header Cache-Control no-store;
    }
}
EOF
}
