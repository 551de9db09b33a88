// A small window of another program, for the tests that look at the screen: an
// undecorated, kept-above picture of coloured stripes and text in the screen's lower-left
// corner; it prints its origin once it has painted. Drawn by the toolkit's own widgets and style sheet: a drawing callback would
// need Python's cairo binding, and without it the window stays blank.
const SAMPLE_WINDOW = `
import gi
gi.require_version('Gtk', '3.0')
gi.require_version('Gdk', '3.0')
from gi.repository import Gtk, Gdk, GLib
css = Gtk.CssProvider()
css.load_from_data(b"""
#s0 { background: #e6331a; } #s1 { background: #1a9933; } #s2 { background: #1a4de6; } #s3 { background: #e6cc1a; }
label { color: #000; font: bold 22px sans-serif; }
""")
Gtk.StyleContext.add_provider_for_screen(Gdk.Screen.get_default(), css, Gtk.STYLE_PROVIDER_PRIORITY_USER)
w = Gtk.Window(title='Velto capture sample')
w.set_decorated(False)
w.set_keep_above(True)
w.set_accept_focus(False)
w.set_default_size(220, 90)
w.move(0, Gdk.Screen.get_default().get_height() - 90)
overlay = Gtk.Overlay()
stripes = Gtk.Box(homogeneous=True)
for i in range(4):
    stripe = Gtk.EventBox()
    stripe.set_name('s%d' % i)
    stripes.pack_start(stripe, True, True, 0)
overlay.add(stripes)
text = Gtk.Label(label='Sample 42')
text.set_halign(Gtk.Align.START)
text.set_margin_start(12)
overlay.add_overlay(text)
w.add(overlay)
def painted(clock):
    clock.disconnect(handler[0])
    x, y = w.get_window().get_origin()[1:]
    GLib.idle_add(lambda: print(x, y, flush=True))
handler = []
def mapped(*_):
    clock = w.get_frame_clock()
    handler.append(clock.connect('after-paint', painted))
    w.queue_draw()
w.connect('map-event', mapped)
w.show_all()
Gtk.main()
`

// Shows the sample window and answers it with the root-window origin it printed once painted.
export async function showSampleWindow(desktop) {
  const sample = desktop.spawn('/usr/bin/python3', ['-c', SAMPLE_WINDOW], { stdout: 'pipe' })
  const origin = await new Promise((resolve, reject) => {
    let buf = ''
    sample.stdout.on('data', (d) => {
      buf += d.toString()
      if (buf.includes('\n')) {
        const [x, y] = buf.split('\n')[0].trim().split(' ').map(Number)
        resolve({ x, y })
      }
    })
    sample.on('error', reject)
  })
  return { sample, origin }
}
