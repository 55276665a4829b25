# Draws the 16x16 list, menu and tool icons as XPM.
import math, os
OUT = "/work/wt/mainwindow/resources/art"
os.makedirs(OUT, exist_ok=True)
class C:
    def __init__(s): s.p = [[None]*16 for _ in range(16)]
    def px(s,x,y,c):
        if 0<=x<16 and 0<=y<16: s.p[y][x]=c
    def rect(s,x0,y0,x1,y1,c,fill=None):
        for y in range(y0,y1+1):
            for x in range(x0,x1+1):
                if x in (x0,x1) or y in (y0,y1): s.px(x,y,c)
                elif fill: s.px(x,y,fill)
    def fill(s,x0,y0,x1,y1,c):
        for y in range(y0,y1+1):
            for x in range(x0,x1+1): s.px(x,y,c)
    def line(s,x0,y0,x1,y1,c):
        n=max(abs(x1-x0),abs(y1-y0),1)
        for i in range(n+1):
            s.px(round(x0+(x1-x0)*i/n),round(y0+(y1-y0)*i/n),c)
    def circle(s,cx,cy,r,c,fill=None):
        for y in range(16):
            for x in range(16):
                d=math.hypot(x-cx,y-cy)
                if d<=r+0.5 and d>=r-0.5: s.px(x,y,c)
                elif fill and d<r-0.5: s.px(x,y,fill)
    def poly(s,pts,c,outline=None):
        for y in range(16):
            for x in range(16):
                X,Y=x+0.5,y+0.5; inside=False; j=len(pts)-1
                for i in range(len(pts)):
                    xi,yi=pts[i]; xj,yj=pts[j]
                    if (yi>Y)!=(yj>Y) and X<(xj-xi)*(Y-yi)/(yj-yi)+xi: inside=not inside
                    j=i
                if inside: s.px(x,y,c)
        if outline:
            for i in range(len(pts)):
                a=pts[i-1]; b=pts[i]; s.line(int(a[0]),int(a[1]),int(b[0]),int(b[1]),outline)
    def xpm(s,name):
        colours=sorted({c for r in s.p for c in r if c})
        keys="abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
        cmap={c:keys[i] for i,c in enumerate(colours)}
        lines=['"16 16 %d 1",'%(len(colours)+1),'"  c None",']
        lines+=['"%s c %s",'%(cmap[c],c) for c in colours]
        rows=['"%s"'%"".join(cmap[c] if c else " " for c in r) for r in s.p]
        text="/* XPM */\nstatic const char* const %s_xpm[] = {\n"%name
        text+="\n".join(lines)+"\n"+",\n".join(rows)+"};\n"
        open(os.path.join(OUT,name+".xpm"),"w").write(text)

K="#404040"; G="#808080"; B="#2f62b5"; LB="#9cc0ee"; Y="#f2c230"; DY="#b38a12"; R="#d03030"; GR="#3a9a3a"; W="#ffffff"; P="#fff6b0"
def sortup():
    c=C(); c.poly([(4,11),(12,11),(8,5)],G); c.xpm("sortup")
def sortdown():
    c=C(); c.poly([(4,5),(12,5),(8,11)],G); c.xpm("sortdown")
def folder(name,body=Y,edge=DY):
    c=C(); c.fill(1,3,6,4,body); c.rect(1,4,14,13,edge,body); c.line(2,5,13,5,"#f8dc7a"); return c
def allv():
    c=C()
    for i,y in enumerate((2,6,10)):
        c.rect(1,y,14,y+3,B,LB)
    c.xpm("all")
def star(name,col=Y,edge=DY):
    c=C(); pts=[]
    for i in range(10):
        r=7 if i%2==0 else 3
        a=-math.pi/2+i*math.pi/5; pts.append((8+r*math.cos(a),8.3+r*math.sin(a)))
    c.poly(pts,col,edge); return c
def note(c,x0=2,y0=1,x1=13,y1=14):
    c.rect(x0,y0,x1,y1,DY,P)
    for y in range(y0+3,y1-1,2): c.line(x0+2,y,x1-2,y,G)
def sec():
    c=C(); note(c); c.xpm("sec")
def app():
    c=C(); c.rect(1,2,14,13,B,W); c.fill(1,2,14,4,B); c.px(12,3,W); c.px(10,3,W); c.fill(3,7,6,10,LB); c.line(8,8,12,8,G); c.line(8,10,11,10,G); c.xpm("app")
def gen():
    c=C(); c.rect(1,4,14,11,K,"#e6e6e6")
    for x in (4,8,12): c.fill(x-1,7,x,8,K)
    c.line(12,1,12,3,Y); c.line(11,2,13,2,Y); c.xpm("gen")
def nev():
    c=C(); c.circle(8,8,6,R); c.circle(8,8,5,R); c.line(4,4,12,12,R); c.line(4,5,11,12,R); c.xpm("nev")
def log():
    c=C(); c.rect(8,1,14,14,K,"#e6e6e6"); c.line(1,8,9,8,GR); c.line(1,7,9,7,GR); c.poly([(7,4),(11,7.5),(7,11)],GR); c.xpm("log")
def dele():
    c=C()
    for d in (0,1): c.line(3+d,3,12+d,12,R); c.line(12+d,3,3+d,12,R)
    c.xpm("del")
def magnifier(c,col=K):
    c.circle(6,6,4,col,"#dfeeff"); c.line(9,9,13,13,col); c.line(10,9,14,13,col); c.line(9,10,13,14,col)
def ser():
    c=C(); magnifier(c); c.xpm("ser")
def deffolder():
    folder("def").xpm("def_group")
def globe(c,cx=7,cy=8,r=6):
    c.circle(cx,cy,r,B,LB); c.line(cx-r,cy,cx+r,cy,B); c.line(cx,cy-r,cx,cy+r,B)
    for y in range(cy-r+1,cy+r):
        dx=round(math.sqrt(max(0,r*r-(y-cy)**2))*0.45); c.px(cx-dx,y,B); c.px(cx+dx,y,B)
def defsite():
    c=C(); globe(c,8,8,6); c.xpm("def_site")
def defdetail():
    c=C(); c.circle(8,8,3,GR,"#8fd08f"); c.xpm("def_detail")
def plus(c,x,y,col=GR):
    c.fill(x-2,y-1,x+2,y+1,W); c.fill(x-1,y-2,x+1,y+2,W)
    c.line(x-2,y,x+2,y,col); c.line(x,y-2,x,y+2,col)
def addsite():
    c=C(); globe(c,7,7,6); plus(c,12,12); c.xpm("addsite")
def addnote():
    c=C(); note(c,1,1,11,14); plus(c,12,12); c.xpm("addnote")
def person():
    c=C(); c.circle(8,5,3,K,"#f0c8a0"); c.poly([(2,15),(3,10),(6,9),(10,9),(13,10),(14,15)],B,K); c.xpm("copyusername")
def key():
    c=C(); c.circle(4,8,3,DY,Y); c.px(4,8,W); c.fill(7,7,14,9,Y); c.line(7,7,14,7,DY); c.line(7,9,14,9,DY); c.fill(11,10,11,11,DY); c.fill(13,10,13,12,DY); c.xpm("copypassword")
def link():
    c=C(); globe(c,8,8,6); c.xpm("copyurl")
def copynotes():
    c=C(); note(c); c.xpm("copynotes")
def tag():
    c=C(); c.poly([(1,8),(6,3),(14,3),(14,13),(6,13)],"#f4a460",DY); c.circle(5,8,1,W); c.xpm("copysitename")
def copygroup():
    folder("x").xpm("copygroupname")
def eye():
    c=C()
    for x in range(1,15):
        h=round(4*math.sin(math.pi*(x-0.5)/14.5)); c.px(x,8-h,K); c.px(x,8+h,K)
        for y in range(8-h+1,8+h): c.px(x,y,W)
    c.circle(8,8,2,B,B); c.px(8,8,K); c.xpm("reveal")
def panes(name,hi):
    c=C(); c.rect(0,1,15,14,K,W); c.line(5,2,5,13,K); c.line(6,9,14,9,K); c.line(10,10,10,13,K)
    area={"groups":(1,2,4,13),"notes":(6,10,9,13),"details":(11,10,14,13),"bar":(1,2,14,3)}[hi]
    c.fill(*area,B); c.xpm(name)
def toolbar():
    c=C(); c.rect(0,1,15,14,K,W); c.fill(1,2,14,4,B); c.px(3,3,W); c.px(6,3,W); c.px(9,3,W); c.xpm("toggletoolbar")
for f in (sortup,sortdown,allv,sec,app,gen,nev,log,dele,ser,deffolder,defsite,defdetail,addsite,addnote,person,key,link,copynotes,tag,copygroup,eye,toolbar): f()
star("fav").xpm("fav")
panes("togglegroups","groups"); panes("togglenotes","notes"); panes("toggledetails","details")
