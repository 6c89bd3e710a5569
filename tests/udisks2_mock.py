'''A UDisks2 stand-in for the tests: python3-dbusmock objects with the
properties and methods the program reads and calls, on the system bus that
DBUS_SYSTEM_BUS_ADDRESS names.

Parameters (JSON): "volumes", a list of objects with
  block         the block object's name ("sdb1")
  device        its device file ("/dev/loop3")
  mount_point   where it is mounted; "" for none
  drive         the drive object's name ("Card_Reader"); "" for none
  can_power_off the drive's CanPowerOff
  sibling_id    the drive's SiblingId: drives powered off together share it
  unmount_error a D-Bus error name that Unmount answers with; "" for none
  umount        true: Unmount really unmounts the mount point, as udisksd
                would

Every call of Unmount and PowerOff is kept, in order, with the object it was
made on, and so is GetManagedObjects; org.kestu.Test.Calls gives them as
a(osa{sv}).
'''

import subprocess

import dbus

from dbusmock import mockobject

BUS_NAME = 'org.freedesktop.UDisks2'
MAIN_OBJ = '/org/freedesktop/UDisks2'
SYSTEM_BUS = True
IS_OBJECT_MANAGER = True

BLOCK = 'org.freedesktop.UDisks2.Block'
FILESYSTEM = 'org.freedesktop.UDisks2.Filesystem'
DRIVE = 'org.freedesktop.UDisks2.Drive'

CALLS = []


def record(path, method, options):
    CALLS.append((path, method, dbus.Dictionary(options, signature='sv')))


def mount_points(point):
    if not point:
        return dbus.Array([], signature='ay')
    return dbus.Array([dbus.ByteArray(point.encode() + b'\0')], signature='ay')


def add_volume(mock, volume):
    block = MAIN_OBJ + '/block_devices/' + volume['block']
    drive = MAIN_OBJ + '/drives/' + volume['drive'] if volume.get('drive') else '/'
    mock.AddObject(block, BLOCK, {
        'Device': dbus.ByteArray(volume['device'].encode() + b'\0'),
        'Drive': dbus.ObjectPath(drive),
        'IdType': 'vfat',
    }, [])
    obj = mockobject.objects[block]
    obj.AddProperties(FILESYSTEM, {'MountPoints': mount_points(volume.get('mount_point', ''))})

    def unmount(self, options):
        record(block, 'Unmount', options)
        error = volume.get('unmount_error', '')
        if error:
            raise dbus.exceptions.DBusException('Error unmounting ' + volume['device'] + ': target is busy',
                                                name=error)
        point = volume.get('mount_point', '')
        if volume.get('umount') and point:
            subprocess.run(['umount', point], check=True)
        self.Set(FILESYSTEM, 'MountPoints', mount_points(''))

    obj.AddMethod(FILESYSTEM, 'Unmount', 'a{sv}', '', unmount)
    if drive != '/' and drive not in mockobject.objects:
        mock.AddObject(drive, DRIVE, {
            'CanPowerOff': dbus.Boolean(volume.get('can_power_off', False)),
            'Removable': dbus.Boolean(True),
            'MediaRemovable': dbus.Boolean(True),
            'SiblingId': volume.get('sibling_id', ''),
        }, [])

        def power_off(self, options):
            record(drive, 'PowerOff', options)

        mockobject.objects[drive].AddMethod(DRIVE, 'PowerOff', 'a{sv}', '', power_off)


def load(mock, parameters):
    mock.AddObject(MAIN_OBJ + '/Manager', 'org.freedesktop.UDisks2.Manager', {'Version': '2.9.4'}, [])
    for volume in parameters.get('volumes', []):
        add_volume(mock, volume)
    def managed_objects(self):
        record(MAIN_OBJ, 'GetManagedObjects', {})
        return {dbus.ObjectPath(k): o.props for k, o in mockobject.objects.items() if k.startswith(MAIN_OBJ + '/')}

    mock.AddMethod(mockobject.OBJECT_MANAGER_IFACE, 'GetManagedObjects', '', 'a{oa{sa{sv}}}', managed_objects)
    mock.AddMethod('org.kestu.Test', 'Calls', '', 'a(osa{sv})',
                   lambda self: dbus.Array([(dbus.ObjectPath(p), m, o) for p, m, o in CALLS],
                                           signature='(osa{sv})'))
