#!/usr/bin/env perl
# Every href and src of every page under a folder must name a file that is
# there, letter case included (web, mail and in-page links aside).
# Usage: linkcheck.pl FOLDER [EXTERNAL...]   Prints "pages=N links=N dead=N"
# and each dead link; exits 1 when a link is dead or no page was found.
# EXTERNAL names files the author links to that the export does not hold
# (a program started from a page, say); links to them are not checked.
use strict;
use warnings;
use File::Find;
use File::Basename;

my $root = shift or die "usage: linkcheck.pl FOLDER [EXTERNAL...]\n";
my %external = map { $_ => 1 } @ARGV;
my ($pages, $links, $dead) = (0, 0, 0);
find({no_chdir => 1, wanted => sub {
  return unless -f $_ && /\.html?$/i;
  my $page = $_;
  ++$pages;
  open(my $fh, '<:raw', $page) or die "$page: $!\n";
  local $/;
  my $text = <$fh>;
  close $fh;
  while ($text =~ /\b(?:href|src)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+))/gi) {
    my $target = defined $1 ? $1 : defined $2 ? $2 : $3;
    next if $target =~ /^(?:https?|mailto|ftp):/i;
    ++$links;
    (my $file = $target) =~ s/#.*//;
    next if $file eq '' || $external{$file};
    $file =~ s/%([0-9A-Fa-f]{2})/chr(hex($1))/ge;
    next if -f dirname($page) . "/$file";
    ++$dead;
    print "dead: $page -> $target\n";
  }
}}, $root);
print "pages=$pages links=$links dead=$dead\n";
exit($dead == 0 && $pages > 0 ? 0 : 1);
